#pragma once

#include "dialogs/card_dialog.h"
#include "storage/json.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

extern const QString SETTINGS_STYLE;

// Edits the five user settings of the settings record and shows when the notes were last
// saved. Entries that make no sense come back as their defaults rather than as errors.
class SettingsDialog : public CardDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(const Json& settings, QWidget* parent = nullptr);

    // `autosave`, `startup`, `sync_path`, `instance_port`, `sync_interval`, in that order.
    Json get_settings() const;

    QCheckBox* _make_checkbox(const QString& text, bool checked) const;
    void _browse();

    // Stores what "Save Settings" hands it and returns why it could not be written, or an
    // empty string. Set, the dialog closes only once the settings are written; otherwise it
    // stays open, says why, and offers to try again or to close.
    std::function<QString(const Json& settings)> on_save;
    void accept() override;

    static constexpr int DEFAULT_PORT = 47321;
    static constexpr int DEFAULT_INTERVAL = 21;

    static constexpr int WIDTH = 420;
    static constexpr int HEIGHT = 530;

private:
    void _build_content();
    // Shows why the settings could not be written above the buttons, the dialog grown to
    // hold it, and turns Cancel into Close: what was saved is in force already.
    void _show_save_failure(const QString& failure);
    const Json* _stored(const char* key) const;

    const Json _settings;
    QCheckBox* _autosave_cb = nullptr;
    QCheckBox* _startup_cb = nullptr;
    QLineEdit* _interval_edit = nullptr;
    QLineEdit* _port_edit = nullptr;
    QLineEdit* _path_edit = nullptr;
    QLabel* _save_failure = nullptr;
};
