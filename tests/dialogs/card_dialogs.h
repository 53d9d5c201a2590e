#pragma once

#include "dialogs/new_note_dialog.h"
#include "dialogs/reminder_dialog.h"
#include "dialogs/settings_dialog.h"

#include <QString>

#include <memory>

// The three card dialogs share one frame; tables of dialog tests run over all of them by name.
inline std::unique_ptr<CardDialog> make_dialog(const QString& kind) {
    if (kind == "new note")
        return std::make_unique<NewNoteDialog>();
    if (kind == "settings")
        return std::make_unique<SettingsDialog>(Json::object());
    return std::make_unique<ReminderDialog>(std::nullopt);
}
