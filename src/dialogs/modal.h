#pragma once

#include <functional>

class QDialog;

// Every modal dialog and message box of the program runs through run_modal, so that tests can
// answer them in advance instead of blocking in exec().
using ModalRunner = std::function<int(QDialog&)>;

int run_modal(QDialog& dialog);

// Replaces how dialogs are run; an empty runner restores QDialog::exec().
void set_modal_runner(ModalRunner runner);
