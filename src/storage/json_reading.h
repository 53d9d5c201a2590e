#pragma once

#include "storage/json.h"

#include <QByteArray>
#include <QString>

// What became of reading a JSON file.
struct JsonRead {
    enum class Outcome {
        Missing,    // no file by that name: nothing to read, nothing to protect
        Unopenable, // a file is there, but the system still refuses to open it after a few short
                    // tries (another program holds it locked, no permission): nothing is known
                    // about what it holds
        Unreadable, // a file is there, but reading it failed or it holds no JSON document
        Parsed,
    };
    Outcome outcome = Outcome::Missing;
    Json value;      // the document when parsed
    QString problem; // why it is unreadable, for a diagnostic line
};

// Reads a whole file as strict JSON: UTF-8 without a byte-order mark, one document. A file that
// cannot be opened is tried again a few times, about half a second in all, since a sync tool
// or a virus scanner often holds a file only for a moment.
JsonRead read_json_file(const QString& path);

// The same for bytes already in memory; `problem` is set when they do not hold a document.
JsonRead parse_json_document(const QByteArray& bytes);
