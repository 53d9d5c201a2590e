#pragma once

#include <QString>

// One diagnostic line on standard output, "[area] message", flushed at once because standard
// output is often a pipe or a file that would otherwise hold the line back. A line that cannot
// be written is dropped without a trace.
void write_diagnostic(const QString& area, const QString& message);
