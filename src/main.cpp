#include "app/data_folder_lock.h"
#include "app/display_platform.h"
#include "main_window/main_window.h"
#include "platform/platform.h"
#include "app/startup.h"
#include "app/wispen_app.h"
#include "single_instance/single_instance.h"
#include "storage/storage.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Qt picks its display platform while the application object is built.
    choose_display_platform();
    QApplication application(argc, argv);
    // The font library's set-up is the longest single step of a start, and the steps up to the
    // main window need no font. It starts only now because the font library reads the
    // environment, which the application object may still change while it is built.
    platform::FontSetup font_setup;
    prepare_application(application);

    SingleInstance lock(startup_instance_port(Storage()));
    DataFolderLock folder_lock(data_folder_path());
    if (!claim_instance(lock, folder_lock))
        return 0;

    // The main window is the first to look up a font.
    font_setup.wait();
    WispenApp wispen;
    lock.set_on_raise(raise_callback_for(wispen.main_win.get()));

    const int status = application.exec();
    folder_lock.release();
    lock.release();
    // The loop ends only after the last save has reached the notes file and the sync folder,
    // and both locks are let go above. What the destructors would still do is take down every
    // note window, the tray icon and the display connection one at a time, which the system
    // does at once for a process that ends: a second or more at a thousand notes, while a
    // shutdown waits.
    platform::end_process(status);
}
