// A computer's own file in the sync folder is joined from notes laid out one by one; the bytes
// must be those of the whole object laid out at once, since other computers and older files
// compare them.
#include "sync/computer_file.h"

#include <QTest>

using namespace computer_file;

// Each test lays out one file object twice and compares the bytes: joined_layout() dumps the
// notes, the removals and the comebacks as separate pieces and has layout() join them, while
// whole_layout() lets the Json library dump the object in one go. The whole dump is the yardstick,
// so a mismatch means that a piece was indented, escaped or separated differently. The rows hold
// Json and std::string values, which Qt Test can carry in a table column once they are declared as
// metatypes.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Json)

namespace {

// Two spaces of indent, with non-ASCII text left as UTF-8. The replace handler puts U+FFFD in
// place of invalid bytes; with the library's default handler dump() would throw on them.
QByteArray whole_layout(const Json& file) {
    return QByteArray::fromStdString(file.dump(2, ' ', false, Json::error_handler_t::replace));
}

QByteArray joined_layout(const Json& file) {
    std::vector<QByteArray> notes;
    for (const Json& record : file["notes"])
        notes.push_back(nested_layout(record, NOTE_DEPTH));
    Parts parts{file["computer"].get<std::string>(),
                file["name"].get<std::string>(),
                {},
                nested_layout(file["removed"], MEMBER_DEPTH),
                nested_layout(file["comebacks"], MEMBER_DEPTH)};
    // The parts hold pointers into the vector, so it is filled completely before the first address
    // is taken: a later push_back could move the elements and leave the pointers dangling.
    for (const QByteArray& note : notes)
        parts.notes.push_back(&note);
    return layout(parts);
}

} // namespace

class TestComputerFile : public QObject {
    Q_OBJECT

private slots:
    void joined_file_is_the_whole_layout_data() {
        QTest::addColumn<Json>("notes");
        QTest::addColumn<Json>("removed");
        QTest::addColumn<Json>("comebacks");
        QTest::addColumn<std::string>("name");
        const Json none = Json::object();

        QTest::newRow("no notes") << Json::array() << none << none << std::string("laptop");
        QTest::newRow("one note")
            << Json::array(
                   {Json::object({{"id", "a"}, {"x", 40}, {"y", -12}, {"title", "Plan"}, {"visible", true}})})
            << none << none << std::string("laptop");
        const Json rows = Json::array({Json::object({{"text", "first"}, {"checked", true}}),
                                       Json::object({{"text", ""}, {"checked", false}})});
        // Empty arrays and objects are dumped on one line and filled ones over several, so the row
        // nests both at different depths.
        const Json deeper =
            Json::object({{"deeper", Json::array({Json::array({1, 2}), Json::array(),
                                                  Json::object({{"k", Json::array({Json::object()})}})})}});
        QTest::newRow("checklists and empty parts")
            << Json::array({Json::object({{"id", "a"}, {"checklist", rows}}),
                            Json::object({{"id", "b"},
                                          {"checklist", Json::array()},
                                          {"extra", Json::object()},
                                          {"reminder", nullptr},
                                          {"opacity", 0.92}}),
                            Json::object({{"id", "c"}, {"nested", deeper}})})
            << none << none << std::string("desk");
        QTest::newRow("texts that need escaping")
            << Json::array({Json::object({{"id", "a"},
                                          {"content", "line one\nline \"two\"\ttab \\ back\x01"},
                                          {"title", "Заметка 日本 🗒"}})})
            << none << none << std::string("Büro \"PC\"");
        // 1.0 is dumped with its fraction and 1e20 with an exponent; 18446744073709551615 is the
        // largest unsigned 64-bit value, which neither a signed 64-bit integer nor a double holds
        // exactly.
        QTest::newRow("numbers") << Json::array({Json::object({{"id", "a"},
                                                               {"w", 270},
                                                               {"opacity", 1.0},
                                                               {"big", 1e20},
                                                               {"small", -0.0005},
                                                               {"huge", 18446744073709551615ull}})})
                                 << none << none << std::string("laptop");
        QTest::newRow("removals and comebacks")
            << Json::array({Json::object({{"id", "a"}}), Json::object({{"id", "b"}})})
            << Json::object({{"c", "3f2a"}, {"d", ""}}) << Json::object({{"a", 2}, {"e", 1}})
            << std::string("laptop");
    }

    void joined_file_is_the_whole_layout() {
        QFETCH(Json, notes);
        QFETCH(Json, removed);
        QFETCH(Json, comebacks);
        QFETCH(std::string, name);
        Json file = Json::object();
        file["computer"] = "laptop-1a2b3c4d";
        file["name"] = name;
        file["notes"] = notes;
        file["removed"] = removed;
        file["comebacks"] = comebacks;
        QCOMPARE(joined_layout(file), whole_layout(file));
    }

    // A text that is not valid UTF-8 (a hand-edited file) is written with replacement
    // characters, in a joined file as in a whole one.
    void broken_text_is_replaced_alike() {
        Json file = Json::object();
        file["computer"] = "laptop-1a2b3c4d";
        file["name"] = "laptop";
        // 0xC3 opens a two-byte character but a space follows it, and 0xFF never occurs in UTF-8,
        // so the title is broken in two places.
        file["notes"] = Json::array({Json{{"id", "a"}, {"title", std::string("caf\xC3 \xFF end")}}});
        file["removed"] = Json::object();
        file["comebacks"] = Json::object();
        const QByteArray joined = joined_layout(file);
        QCOMPARE(joined, whole_layout(file));
        // The two layouts could agree and both be wrong, so the replacement itself is checked: EF
        // BF BD is U+FFFD in UTF-8, standing where 0xC3 was.
        QVERIFY(joined.contains("caf\xEF\xBF\xBD"));
    }
};

QTEST_GUILESS_MAIN(TestComputerFile)
#include "test_computer_file.moc"
