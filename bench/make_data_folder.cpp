// Fills a data folder for a benchmark run of the program:
//   make_data_folder FOLDER NOTES PORT [hidden]
// writes FOLDER/notes.json with NOTES notes (all hidden with "hidden") and FOLDER/settings.json
// with the instance port.
#include "bench_support.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const bool hidden = args.size() == 5 && args.at(4) == QLatin1String("hidden");
    if (args.size() != 4 && !hidden) {
        std::fprintf(stderr, "usage: make_data_folder FOLDER NOTES PORT [hidden]\n");
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    const auto write = [&folder](const char* name, const Json& value) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray::fromStdString(value.dump(2))) >= 0;
    };
    const bool written = write("notes.json", bench_note_records(args.at(2).toInt(), !hidden)) &&
                         write("settings.json", Json{{"instance_port", args.at(3).toInt()}});
    return written ? 0 : 1;
}
