#pragma once

#include "storage/storage.h"

#include <QList>
#include <QString>

// The tray balloon's text telling the user which files start-up could not read and under which
// names they were kept: one paragraph per file, or an empty string when there is nothing to say.
QString kept_files_notice(const QList<KeptFile>& kept);
