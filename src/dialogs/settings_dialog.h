#pragma once

#include "dialogs/card_dialog.h"
#include "storage/json.h"

class QCheckBox;
class QLineEdit;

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

    static constexpr int DEFAULT_PORT = 47321;
    static constexpr int DEFAULT_INTERVAL = 21;

private:
    void _build_content();
    const Json* _stored(const char* key) const;

    const Json _settings;
    QCheckBox* _autosave_cb = nullptr;
    QCheckBox* _startup_cb = nullptr;
    QLineEdit* _interval_edit = nullptr;
    QLineEdit* _port_edit = nullptr;
    QLineEdit* _path_edit = nullptr;
};
