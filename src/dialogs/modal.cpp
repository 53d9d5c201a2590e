/*
 * Runs a dialog through one replaceable process-wide runner, falling back to its own exec() while
 * the runner is empty.
 */
#include "dialogs/modal.h"

#include <QDialog>

namespace {
ModalRunner& runner() {
    static ModalRunner current;
    return current;
}
} // namespace

int run_modal(QDialog& dialog) {
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

void set_modal_runner(ModalRunner replacement) {
    runner() = std::move(replacement);
}
