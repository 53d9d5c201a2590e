#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Sets (or, for a null value, unsets) an environment variable while it lives, then puts back
// what was there.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : _name(name), _was_set(qEnvironmentVariableIsSet(name)), _saved(qgetenv(name)) {
        set(value.isNull() ? std::optional<QByteArray>() : value);
    }
    ~EnvironmentValue() { set(_was_set ? std::optional<QByteArray>(_saved) : std::nullopt); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(_name, *value);
        else
            qunsetenv(_name);
    }

    const char* _name;
    bool _was_set;
    QByteArray _saved;
};
