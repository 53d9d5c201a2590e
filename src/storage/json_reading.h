#pragma once

#include "storage/json.h"

#include <QByteArray>
#include <QString>

// What became of reading a JSON file.
struct JsonRead {
    enum class Outcome {
        Missing,    // no file by that name: nothing to read, nothing to protect
        Unreadable, // a file is there, but it cannot be opened or does not hold a JSON document
        Parsed,
    };
    Outcome outcome = Outcome::Missing;
    Json value;      // the document when parsed
    QString problem; // why it is unreadable, for a diagnostic line
};

// Reads a whole file as strict JSON: UTF-8 without a byte-order mark, one document.
JsonRead read_json_file(const QString& path);

// The same for bytes already in memory; `problem` is set when they do not hold a document.
JsonRead parse_json_document(const QByteArray& bytes);
