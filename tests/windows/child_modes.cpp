/*
 * Plays the second process of a lock case and reports back through its exit code. run_child_mode
 * picks a role by name and argument count; hold keeps a SingleInstance until the parent sets the
 * stop event, while acquire tries once to get one and classifies the result. The events named to
 * hold must already exist.
 */
#include "child_modes.h"

#include "single_instance/single_instance.h"
#include "windows_support.h"

#include <atomic>
#include <cstdlib>

namespace windows_test {
namespace {

int hold(int port, const std::string& ready_name, const std::string& raised_name,
         const std::string& stop_name) {
    const Handle ready(open_event(ready_name));
    const Handle raised(open_event(raised_name));
    const Handle stop(open_event(stop_name));
    if (!ready || !raised || !stop)
        return CHILD_BAD_ARGUMENTS;
    std::atomic<int> raises{0};
    SingleInstance lock(port, [&] {
        // Counted before the event is set, so a parent woken by the event finds this raise already
        // in the count.
        ++raises;
        SetEvent(raised.get());
    });
    if (!lock.acquire())
        return HOLDER_REFUSED;
    SetEvent(ready.get());
    // The limit keeps a holder from waiting forever on a parent that never sets the event.
    if (WaitForSingleObject(stop.get(), PROCESS_LIMIT_MS) != WAIT_OBJECT_0)
        return HOLDER_NOT_STOPPED;
    lock.release();
    return raises.load();
}

int acquire(int port) {
    SingleInstance lock(port);
    if (!lock.acquire())
        return ACQUIRED_NO_PORT;
    if (lock.listening_port() == port)
        return ACQUIRED_OWN_PORT;
    return lock.port_problem() == SingleInstance::PortProblem::in_use ? ACQUIRED_ELSEWHERE_PORT_IN_USE
                                                                      : ACQUIRED_ELSEWHERE_OTHER_REASON;
}

} // namespace

int run_child_mode(const std::vector<std::string>& arguments) {
    if (arguments.size() == 5 && arguments[0] == "hold")
        return hold(std::atoi(arguments[1].c_str()), arguments[2], arguments[3], arguments[4]);
    if (arguments.size() == 2 && arguments[0] == "acquire")
        return acquire(std::atoi(arguments[1].c_str()));
    return -1;
}

} // namespace windows_test
