#pragma once

#include "storage/storage.h"

#include <QList>
#include <QString>

// The tray balloon's text telling the user which files could not be read, or had to be kept
// before a write replaced them, and under which names they were kept: one paragraph per file,
// each folder named after its files, or an empty string when there is nothing to say.
QString kept_files_notice(const QList<KeptFile>& kept);
