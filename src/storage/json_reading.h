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
    // Text escapes naming half of a UTF-16 surrogate pair without its other half were read as
    // U+FFFD, so writing the document back does not give what the file held.
    bool halves_replaced = false;
};

// How a text escape naming half of a UTF-16 surrogate pair ("\ud800") without its other half
// is taken. JSON's grammar admits one, but it names no character.
enum class LoneSurrogates {
    refused,  // the file holds no document
    replaced, // it reads as U+FFFD
};

// Reads a whole file as strict JSON: UTF-8 without a byte-order mark, one document. Whole
// numbers too long for 64 bits are kept as their digits (long_whole_number). A file that
// cannot be opened is tried again a few times, about half a second in all, since a sync tool
// or a virus scanner often holds a file only for a moment.
JsonRead read_json_file(const QString& path, LoneSurrogates lone = LoneSurrogates::refused);

// The same for bytes already in memory; `problem` is set when they do not hold a document.
JsonRead parse_json_document(const QByteArray& bytes, LoneSurrogates lone = LoneSurrogates::refused);
