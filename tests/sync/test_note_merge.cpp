// Merging two copies of the notes by id against what they last agreed on: one side's change is
// taken, both sides' changes to different fields both stay, two different texts keep one in the
// note and the other in a copy that every computer names alike, and without a base nothing is
// removed.
#include "sync/note_merge.h"

#include <QTest>

#include <algorithm>

using namespace note_merge;

namespace {

// Each test builds a base and two copies of the notes, hands them to merge() and checks what comes
// back: the merged records, the outcomes worth telling, and the agreement that serves as the base
// of the next round. The first copy is our side and the second theirs, so the outcomes describe
// what theirs did to ours. The longer tests feed the agreement of one round into the next, as two
// computers do that read each other's files in turn. The helpers turn short JSON texts into these
// inputs and the results back into text, so that a failed comparison shows both sides.
Json parsed(const char* text) {
    return Json::parse(text);
}

// Records in the tables carry only the fields a row is about.
QString dump(const Json& value) {
    return QString::fromStdString(value.dump());
}

// Gives the outcomes as one sorted text, so that a test does not depend on the order in which
// merge() reports them: a removed n999 and a changed n20 give "n20:changed n999:removed". With no
// outcomes the text is empty, which is what a round with nothing to tell must give.
QString fates(const Result& result) {
    QStringList names;
    // Indexed by the number of the fate, so the words must stand in the order of the enum's
    // values; a fate added there needs its word here, or the lookup gives a wrong name or reads
    // past the array.
    const char* words[] = {"added", "changed", "removed", "conflict", "kept", "came_back"};
    for (const Outcome& outcome : result.outcomes)
        names << QStringLiteral("%1:%2").arg(QString::fromStdString(outcome.id), words[int(outcome.fate)]);
    names.sort();
    return names.join(QLatin1Char(' '));
}

// By default the copy lists no removals and is not complete, so a note missing from it says
// nothing about that note. With complete set, a missing note that the base holds counts as
// removed.
Copy copy_of(const char* records, const char* name, std::map<std::string, std::string> removed = {},
             bool complete = false) {
    Copy copy;
    copy.records = parsed(records);
    copy.name = name;
    copy.removed = std::move(removed);
    copy.complete = complete;
    return copy;
}

// A null text gives no base at all, while "[]" gives a base that holds no notes. These are
// different inputs: against an empty base a removal is still carried out when its digest matches
// the record, as a_removal_names_the_version_it_removed() shows.
std::optional<Base> base_from(const char* records) {
    if (!records)
        return std::nullopt;
    return base_of(parsed(records));
}

std::string text_of(const Json& record, const char* key) {
    return record.value(key, std::string());
}

} // namespace

class TestNoteMerge : public QObject {
    Q_OBJECT

private slots:
    void merges_by_id_data();
    void merges_by_id();
    void explicit_removals_remove_only_unchanged_notes_data();
    void explicit_removals_remove_only_unchanged_notes();
    void a_removal_names_the_version_it_removed();
    void both_computers_make_the_same_single_conflict_copy_data();
    void both_computers_make_the_same_single_conflict_copy();
    void a_conflict_copy_stands_beside_its_note_data();
    void a_conflict_copy_stands_beside_its_note();
    void the_agreement_lets_a_later_edit_through_without_a_conflict();
    void a_note_being_typed_in_keeps_the_users_text();
    void a_removal_of_a_note_being_typed_in_waits();
    void only_a_change_of_theirs_waits_for_the_user_data();
    void only_a_change_of_theirs_waits_for_the_user();
    void the_result_does_not_depend_on_which_side_is_ours();
    void a_thousand_notes_merge_by_id();
    void duplicate_ids_get_fresh_ids_and_keep_their_content();
};

// A row with an empty base text is merged without a base, one with "[]" against a base that holds
// no notes. The outcomes column tells what happens to our side, so a change or removal that ours
// made itself leaves it empty.
void TestNoteMerge::merges_by_id_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("outcomes");

    const QString a = R"({"id":"a","x":1,"title":"A","content":"one"})";
    QTest::newRow("nothing changed") << "[" + a + "]"
                                     << "[" + a + "]"
                                     << "[" + a + "]"
                                     << "[" + a + "]"
                                     << "";
    QTest::newRow("new on theirs") << "[]"
                                   << "[]"
                                   << R"([{"id":"b","title":"B"}])"
                                   << R"([{"id":"b","title":"B"}])"
                                   << "b:added";
    QTest::newRow("new on ours") << "[]"
                                 << R"([{"id":"b","title":"B"}])"
                                 << "[]"
                                 << R"([{"id":"b","title":"B"}])"
                                 << "";
    QTest::newRow("new on both, both kept in order") << "[]"
                                                     << R"([{"id":"o"}])"
                                                     << R"([{"id":"t"}])"
                                                     << R"([{"id":"o"},{"id":"t"}])"
                                                     << "t:added";
    QTest::newRow("changed on theirs") << "[" + a + "]"
                                       << "[" + a + "]"
                                       << R"([{"id":"a","x":1,"title":"A","content":"two"}])"
                                       << R"([{"id":"a","x":1,"title":"A","content":"two"}])"
                                       << "a:changed";
    QTest::newRow("changed on ours") << "[" + a + "]"
                                     << R"([{"id":"a","x":1,"title":"A","content":"mine"}])"
                                     << "[" + a + "]"
                                     << R"([{"id":"a","x":1,"title":"A","content":"mine"}])"
                                     << "";
    // The fields are compared with the base one by one: only ours changed the title and only
    // theirs the content, so both changes fit in one record. Our record takes the new content,
    // hence a:changed.
    QTest::newRow("different fields changed on each side both stay")
        << "[" + a + "]"
        << R"([{"id":"a","x":1,"title":"Shopping","content":"one"}])"
        << R"([{"id":"a","x":1,"title":"A","content":"one two"}])"
        << R"([{"id":"a","x":1,"title":"Shopping","content":"one two"}])"
        << "a:changed";
    QTest::newRow("the same change on both is no conflict")
        << "[" + a + "]"
        << R"([{"id":"a","x":1,"title":"A","content":"same"}])"
        << R"([{"id":"a","x":1,"title":"A","content":"same"}])"
        << R"([{"id":"a","x":1,"title":"A","content":"same"}])"
        << "";
    // Both sides moved x away from 1, to 5 here and to 9 there, and the note ends at 9. Our record
    // changes by that, hence a:changed. The choice must not favour theirs as such, since both
    // computers have to arrive at the same place.
    QTest::newRow("place moved on both: one place, no copy")
        << "[" + a + "]"
        << R"([{"id":"a","x":5,"title":"A","content":"one"}])"
        << R"([{"id":"a","x":9,"title":"A","content":"one"}])"
        << R"([{"id":"a","x":9,"title":"A","content":"one"}])"
        << "a:changed";
    QTest::newRow("removed on ours stays removed") << "[" + a + "]"
                                                   << "[]"
                                                   << "[" + a + "]"
                                                   << "[]"
                                                   << "";
    // A removal gives way to a version it was not made against: the content was "one" in the base
    // and is "later" in theirs now, so the edit wins over our removal.
    QTest::newRow("removed on ours, changed on theirs, comes back")
        << "[" + a + "]"
        << "[]"
        << R"([{"id":"a","x":1,"title":"A","content":"later"}])"
        << R"([{"id":"a","x":1,"title":"A","content":"later"}])"
        << "a:came_back";
    QTest::newRow("missing on theirs removes nothing") << "[" + a + "]"
                                                       << "[" + a + "]"
                                                       << "[]"
                                                       << "[" + a + "]"
                                                       << "";
    QTest::newRow("a base missing the note: both versions are new") << "[]"
                                                                    << R"([{"id":"a","title":"A","x":3}])"
                                                                    << R"([{"id":"a","title":"A","x":4}])"
                                                                    << R"([{"id":"a","title":"A","x":4}])"
                                                                    << "a:changed";
    QTest::newRow("fields the program does not know travel with their record")
        << "[" + a + "]"
        << "[" + a + "]"
        << R"([{"id":"a","x":1,"title":"A","content":"one","pinned":{"by":"phone"}}])"
        << R"([{"id":"a","x":1,"title":"A","content":"one","pinned":{"by":"phone"}}])"
        << "a:changed";
    // Without an id a record can be matched only by its content. The equal one is found that way
    // and the other is appended; no outcome is reported for it, since an outcome names a note by
    // its id.
    QTest::newRow("records without an id are kept, and an equal one is not doubled")
        << "[]"
        << R"([{"title":"loose"}])"
        << R"([{"title":"loose"},{"title":"other"}])"
        << R"([{"title":"loose"},{"title":"other"}])"
        << "";
    QTest::newRow("no base: a union, nothing removed") << ""
                                                       << R"([{"id":"o"}])"
                                                       << R"([{"id":"t"}])"
                                                       << R"([{"id":"o"},{"id":"t"}])"
                                                       << "t:added";
}

void TestNoteMerge::merges_by_id() {
    QFETCH(QString, base);
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    QFETCH(QString, outcomes);

    const std::string base_text = base.toStdString();
    const Result result =
        merge(base.isEmpty() ? std::nullopt : base_from(base_text.c_str()),
              copy_of(ours.toUtf8().constData(), "here"), copy_of(theirs.toUtf8().constData(), "there"));

    QCOMPARE(dump(result.records), dump(parsed(merged.toUtf8().constData())));
    QCOMPARE(fates(result), outcomes);
}

// The base, when there is one, holds a and b, and theirs holds only b. With complete false theirs
// lists a as removed; with complete true a is just missing. The removal is carried out when our
// note still equals the one in the base, and the record taken out is then handed back in
// removed_records.
void TestNoteMerge::explicit_removals_remove_only_unchanged_notes_data() {
    QTest::addColumn<QString>("ours");
    QTest::addColumn<bool>("with_base");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<int>("removed_records");

    QTest::newRow("unchanged here: removed")
        << R"([{"id":"a","title":"A"},{"id":"b"}])" << true << false << R"([{"id":"b"}])"
        << "a:removed" << 1;
    QTest::newRow("changed here: kept") << R"([{"id":"a","title":"A, edited"},{"id":"b"}])" << true << false
                                        << R"([{"id":"a","title":"A, edited"},{"id":"b"}])"
                                        << "a:kept" << 0;
    QTest::newRow("no base: kept") << R"([{"id":"a","title":"A"},{"id":"b"}])" << false << false
                                   << R"([{"id":"a","title":"A"},{"id":"b"}])"
                                   << "" << 0;
    QTest::newRow("a complete file without it: removed")
        << R"([{"id":"a","title":"A"},{"id":"b"}])" << true << true << R"([{"id":"b"}])"
        << "a:removed" << 1;
    QTest::newRow("a complete file without it, no base: kept")
        << R"([{"id":"a","title":"A"},{"id":"b"}])" << false << true
        << R"([{"id":"a","title":"A"},{"id":"b"}])"
        << "" << 0;
}

void TestNoteMerge::explicit_removals_remove_only_unchanged_notes() {
    QFETCH(QString, ours);
    QFETCH(bool, with_base);
    QFETCH(bool, complete);
    QFETCH(QString, left);
    QFETCH(QString, outcomes);
    QFETCH(int, removed_records);

    // Theirs is another computer's file, which lists what it removed and says nothing of the
    // rest, or a file of this computer's that holds every note its run kept.
    const Result result =
        merge(with_base ? base_from(R"([{"id":"a","title":"A"},{"id":"b"}])") : std::nullopt,
              copy_of(ours.toUtf8().constData(), "here"),
              complete ? copy_of(R"([{"id":"b"}])", "notes.json", {}, true)
                       : copy_of(R"([{"id":"b"}])", "Laptop", {{"a", ""}}));

    QCOMPARE(dump(result.records), dump(parsed(left.toUtf8().constData())));
    QCOMPARE(fates(result), outcomes);
    QCOMPARE(int(result.removed_records.size()), removed_records);
}

// The laptop took the note from the desk's file and removed it before the desk ever read the
// laptop's file: the two never agreed on it, but the removal says which version it removed.
void TestNoteMerge::a_removal_names_the_version_it_removed() {
    const Json note = parsed(R"({"id":"a","title":"A"})");
    const Json edited = parsed(R"({"id":"a","title":"A, edited on the desk"})");
    // The removal carries the digest of the note as the laptop had it. Base{} is an agreement
    // without notes, so the digest decides: it matches the unchanged record, which goes, but not
    // the edited one, which stays and is reported as kept.
    const Copy laptop{Json::array(), "Laptop", {{"a", record_digest(note)}}};

    const Result unchanged = merge(Base{}, Copy{Json::array({note}), "Desk"}, laptop);
    QCOMPARE(dump(unchanged.records), QStringLiteral("[]"));
    QCOMPARE(fates(unchanged), QStringLiteral("a:removed"));

    const Result changed = merge(Base{}, Copy{Json::array({edited}), "Desk"}, laptop);
    QCOMPARE(dump(changed.records), dump(Json::array({edited})));
    QCOMPARE(fates(changed), QStringLiteral("a:kept"));

    // The desk brought it back with Ctrl+Z after it took the removal: the old removal does
    // not take it again, and the laptop takes it back.
    Copy desk_undone{Json::array({note}), "Desk"};
    // The desk counts one comeback of a, while the laptop's removal comes from a copy that counts
    // none. The removal is therefore older than the comeback and no longer applies.
    desk_undone.comebacks = {{"a", 1}};
    const Result undone = merge(unchanged.agreed, desk_undone, laptop);
    QCOMPARE(dump(undone.records), dump(Json::array({note})));
    QCOMPARE(fates(undone), QString());
    // The same state seen from the laptop, where our side lacks the note. With the note in the
    // base this would pass for our own removal and stay removed, as in the merges_by_id() row for
    // that case; the comeback counted by the desk overrules it, and the laptop takes over the
    // count.
    const Result at_laptop = merge(base_of(Json::array({note})), laptop, desk_undone);
    QCOMPARE(dump(at_laptop.records), dump(Json::array({note})));
    QCOMPARE(at_laptop.comebacks.at("a"), 1);

    // Removed once more, by a laptop that knows of the comeback: removed again.
    Copy laptop_again{Json::array(), "Laptop", {{"a", record_digest(note)}}};
    // Now both sides count one comeback, so this removal is not older than it and takes the note
    // again.
    laptop_again.comebacks = {{"a", 1}};
    const Result again = merge(undone.agreed, desk_undone, laptop_again);
    QCOMPARE(fates(again), QStringLiteral("a:removed"));
}

// The values are JSON texts, so a string carries its own quotes inside the raw literal. A
// checklist is treated as one value: two lists that both differ from the empty one in the base
// conflict as a whole and are not merged item by item.
void TestNoteMerge::both_computers_make_the_same_single_conflict_copy_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("ours_value");
    QTest::addColumn<QString>("theirs_value");

    QTest::newRow("text") << "content"
                          << R"("milk, eggs")"
                          << R"("milk, bread")";
    QTest::newRow("title") << "title"
                           << R"("Monday")"
                           << R"("Tuesday")";
    QTest::newRow("checklist") << "checklist"
                               << R"([{"text":"a","checked":true}])"
                               << R"([{"text":"a","checked":false},{"text":"b","checked":false}])";
}

void TestNoteMerge::both_computers_make_the_same_single_conflict_copy() {
    QFETCH(QString, field);
    QFETCH(QString, ours_value);
    QFETCH(QString, theirs_value);

    Json base_record = parsed(R"({"id":"n","x":100,"y":100,"title":"T","content":"c","checklist":[]})");
    Json desk = base_record;
    desk[field.toStdString()] = Json::parse(ours_value.toStdString());
    Json laptop = base_record;
    laptop[field.toStdString()] = Json::parse(theirs_value.toStdString());
    const Base base = base_of(Json::array({base_record}));
    Copy on_desk{Json::array({desk}), "Desk"};
    Copy on_laptop{Json::array({laptop}), "Laptop"};

    // The same merge is run from each computer, with the sides swapped. The records must be equal
    // down to the id of the copy: with different ids each computer would take the other's copy for
    // a new note, and the copies would double.
    const Result at_desk = merge(base, on_desk, on_laptop);
    const Result at_laptop = merge(base, on_laptop, on_desk);

    QCOMPARE(int(at_desk.records.size()), 2);
    QCOMPARE(dump(at_desk.records), dump(at_laptop.records));
    // One version stays in the note, the other is in the copy, titled after where it came from.
    const std::string key = field.toStdString();
    const Json& note = at_desk.records[0];
    const Json& copy = at_desk.records[1];
    QCOMPARE(id_of(note), std::string("n"));
    QVERIFY(id_of(copy) != "n");
    // Which version stays in the note is left to merge(), so the test finds out: if the note holds
    // the laptop's value the desk lost, otherwise it must hold the desk's. The loser's record and
    // name then give the expected copy.
    const bool desk_lost = written_alike(note[key], laptop[key]);
    QVERIFY(desk_lost || written_alike(note[key], desk[key]));
    const Json& loser = desk_lost ? desk : laptop;
    const std::string from = desk_lost ? "Desk" : "Laptop";
    QCOMPARE(text_of(copy, "title"), conflict_title(text_of(loser, "title"), from));
    if (key != "title")
        QCOMPARE(dump(copy[key]), dump(loser[key]));
    QCOMPARE(fates(at_desk), QStringLiteral("n:conflict"));

    // Each computer then reads the other's merged notes: nothing more is made.
    const Result again =
        merge(at_desk.agreed, Copy{at_desk.records, "Desk"}, Copy{at_laptop.records, "Laptop"});
    // The copy now stands on both sides and must merge like an ordinary note. Were the conflict
    // found again here, each round would add another copy.
    QCOMPARE(dump(again.records), dump(at_desk.records));
    QCOMPARE(fates(again), QString());
}

// The copy's x is the note's x plus its width plus a gap of 16, and y stays: 100 + 300 + 16 = 416.
// Without a width 270 is used, so 100 + 270 + 16 = 386. Without a place x and y both start from
// 120, so 120 + 200 + 16 = 336.
void TestNoteMerge::a_conflict_copy_stands_beside_its_note_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("copy_place");

    QTest::newRow("right of the note, with a gap") << R"("x":100,"y":80,"w":300)"
                                                   << R"({"x":416,"y":80})";
    QTest::newRow("no size: the default width") << R"("x":100,"y":80)" << R"({"x":386,"y":80})";
    QTest::newRow("no place: right of the default place") << R"("w":200)" << R"({"x":336,"y":120})";
    QTest::newRow("a place far outside any screen stays as it is")
        << R"("x":1e300,"y":-5,"w":270)" << R"({"x":1e300,"y":-5})";
    // The width is the largest signed 64-bit integer, so adding the gap to it as an integer would
    // overflow. With 270 in its place the copy stands at 0 + 270 + 16 = 286.
    QTest::newRow("a width far outside any screen counts as the default")
        << R"("x":0,"y":0,"w":9223372036854775807)" << R"({"x":286,"y":0})";
}

// The two versions are read side by side, not one on top of the other.
void TestNoteMerge::a_conflict_copy_stands_beside_its_note() {
    QFETCH(QString, place);
    QFETCH(QString, copy_place);

    const std::string fields = place.toStdString();
    const Json base_record = Json::parse(R"({"id":"n",)" + fields + R"(,"content":"c"})");
    Json desk = base_record;
    desk["content"] = "desk";
    Json laptop = base_record;
    laptop["content"] = "laptop";

    const Result merged =
        merge(base_of(Json::array({base_record})), Copy{Json::array({desk}), "Desk"},
              Copy{Json::array({laptop}), "Laptop"});

    QCOMPARE(int(merged.records.size()), 2);
    const Json& copy = merged.records[1];
    QCOMPARE(dump(Json{{"x", copy["x"]}, {"y", copy["y"]}}), dump(Json::parse(copy_place.toStdString())));
}

void TestNoteMerge::the_agreement_lets_a_later_edit_through_without_a_conflict() {
    // Desk renames the note; the laptop has not seen it yet, then takes it, then edits the text.
    const Json first = parsed(R"([{"id":"n","title":"T","content":"c","x":1}])");
    const Json renamed = parsed(R"([{"id":"n","title":"Renamed","content":"c","x":1}])");
    // Only the desk changed the note since the base, so the new title comes through. The agreement
    // returned here is the base of the next round, and each round has to move it on for the fields
    // that both sides hold alike.
    Result round = merge(base_of(first), Copy{renamed, "Desk"}, Copy{first, "Laptop"});
    QCOMPARE(dump(round.records), dump(renamed));

    // The laptop moved the note before it took the new title: the two agree on the title only.
    const Json laptop_moved = parsed(R"([{"id":"n","title":"Renamed","content":"c","x":7}])");
    round = merge(round.agreed, Copy{renamed, "Desk"}, Copy{laptop_moved, "Laptop"});
    QCOMPARE(dump(round.records), dump(laptop_moved));

    // The desk still has "Renamed", which must be part of the agreement by now: against the first
    // title "T" both titles would count as changes and make a conflict copy.
    const Json laptop_typed = parsed(R"([{"id":"n","title":"Renamed, again","content":"c and d","x":7}])");
    round = merge(round.agreed, Copy{round.records, "Desk"}, Copy{laptop_typed, "Laptop"});
    QCOMPARE(dump(round.records), dump(laptop_typed));
    QCOMPARE(fates(round), QStringLiteral("n:changed"));
}

void TestNoteMerge::a_note_being_typed_in_keeps_the_users_text() {
    const Json base = parsed(R"([{"id":"n","content":"c"}])");
    const Json typing = parsed(R"([{"id":"n","content":"c, typing"}])");
    const Json incoming = parsed(R"([{"id":"n","content":"c, elsewhere"}])");

    // Another computer's version waits: its file is read again at the next round.
    Result waiting = merge(base_of(base), Copy{typing, "Desk"}, Copy{incoming, "Laptop"}, {"n"});
    // With n named as busy the conflict is put off as a whole: no copy is made, nothing is
    // reported, and waited tells that theirs has to be merged again.
    QCOMPARE(dump(waiting.records), dump(typing));
    QVERIFY(waiting.outcomes.empty());
    QVERIFY(waiting.waited);
    // Once the user stops typing, it comes in.
    Result later = merge(base_of(base), Copy{typing, "Desk"}, Copy{incoming, "Laptop"});
    QCOMPARE(fates(later), QStringLiteral("n:conflict"));
    QVERIFY(!later.waited);

    // A file that the save is about to write over cannot wait: its version becomes a copy.
    Copy file = copy_of(R"([{"id":"n","content":"c, elsewhere"}])", "notes.json", {}, true);
    // The file is complete and n is still busy. The merge goes ahead, but the typed text keeps its
    // place in the note and the file's version goes into the copy; in an ordinary conflict either
    // version may be the one that stays.
    Result copied = merge(base_of(base), Copy{typing, "Desk"}, file, {"n"});
    QCOMPARE(int(copied.records.size()), 2);
    QCOMPARE(dump(copied.records[0]), dump(typing[0]));
    QCOMPARE(text_of(copied.records[1], "content"), std::string("c, elsewhere"));
}

void TestNoteMerge::a_removal_of_a_note_being_typed_in_waits() {
    const Json notes = parsed(R"([{"id":"a","title":"A"},{"id":"b","title":"B"}])");
    const Json left = parsed(R"([{"id":"b","title":"B"}])");
    // The laptop removed the note in which the desk's user has the keyboard, unchanged as yet.
    const Copy laptop = copy_of(R"([{"id":"b","title":"B"}])", "Laptop", {{"a", record_digest(notes[0])}});
    const Result waiting = merge(base_of(notes), Copy{notes, "Desk"}, laptop, {"a"});
    QCOMPARE(dump(waiting.records), dump(notes));
    // Nothing to tell: the note was not changed here, and it goes at a later round.
    QCOMPARE(fates(waiting), QString());
    QVERIFY(waiting.removed_records.empty());

    const Result later = merge(waiting.agreed, Copy{waiting.records, "Desk"}, laptop);
    QCOMPARE(dump(later.records), dump(left));
    QCOMPARE(fates(later), QStringLiteral("a:removed"));

    // A file that the save is about to write over is not read again: the note stays for good.
    const Copy file = copy_of(R"([{"id":"b","title":"B"}])", "notes.json", {}, true);
    // The complete file lacks a, which would remove the unchanged note; the busy set overrules
    // that, and the outcome is told at once because nothing is left to wait for.
    const Result kept = merge(base_of(notes), Copy{notes, "Desk"}, file, {"a"});
    QCOMPARE(dump(kept.records), dump(notes));
    QCOMPARE(fates(kept), QStringLiteral("a:kept"));
}

// A change of theirs waits when it would touch the busy note and our side has not settled the
// matter. A removal of n is settled, since ours has edited n; m is unchanged here, so its removal
// waits while m is busy.
void TestNoteMerge::only_a_change_of_theirs_waits_for_the_user_data() {
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<bool>("waited");

    // The base holds n, m and k as both last agreed on them; ours has typed into n since.
    QTest::newRow("theirs unchanged") << R"([{"id":"n","content":"c"},{"id":"m","x":1},{"id":"k","x":2}])"
                                      << ""
                                      << "n" << false;
    QTest::newRow("theirs changed another note")
        << R"([{"id":"n","content":"c"},{"id":"m","x":5},{"id":"k","x":2}])"
        << ""
        << "n" << false;
    // The move adds x to n, a field that ours did not touch, so it would merge without a conflict.
    // It waits all the same, as the whole note is busy.
    QTest::newRow("theirs moved the note typed in")
        << R"([{"id":"n","content":"c","x":9},{"id":"m","x":1},{"id":"k","x":2}])"
        << ""
        << "n" << true;
    QTest::newRow("theirs changed its text")
        << R"([{"id":"n","content":"c, elsewhere"},{"id":"m","x":1},{"id":"k","x":2}])"
        << ""
        << "n" << true;
    // A note changed here stays against a removal, typed in or not: nothing waits.
    QTest::newRow("theirs removed the note typed in") << R"([{"id":"m","x":1},{"id":"k","x":2}])"
                                                      << "n"
                                                      << "n" << false;
    QTest::newRow("theirs removed the unchanged note with the caret")
        << R"([{"id":"n","content":"c"},{"id":"k","x":2}])"
        << "m"
        << "m" << true;
    QTest::newRow("theirs removed another note") << R"([{"id":"n","content":"c"},{"id":"k","x":2}])"
                                                 << "m"
                                                 << "n" << false;
}

void TestNoteMerge::only_a_change_of_theirs_waits_for_the_user() {
    QFETCH(QString, theirs);
    QFETCH(QString, removed);
    QFETCH(QString, busy);
    QFETCH(bool, waited);
    const Json base = parsed(R"([{"id":"n","content":"c"},{"id":"m","x":1},{"id":"k","x":2}])");
    const Json ours = parsed(R"([{"id":"n","content":"c, typing"},{"id":"m","x":1},{"id":"k","x":2}])");
    std::map<std::string, std::string> removals;
    if (!removed.isEmpty())
        removals.emplace(removed.toStdString(), "");
    const Copy their_copy{parsed(theirs.toUtf8().constData()), "Laptop", removals};

    const Result result = merge(base_of(base), Copy{ours, "Desk"}, their_copy, {busy.toStdString()});

    QCOMPARE(result.waited, waited);
    // The user's text stays whatever waits.
    QCOMPARE(text_of(result.records[0], "content"), std::string("c, typing"));
}

void TestNoteMerge::the_result_does_not_depend_on_which_side_is_ours() {
    // Both sides changed x and color of a, and the title of b, to different values, so the merge
    // has to choose without regard to which copy is ours. If it preferred one side, the two
    // computers would end up with different notes.
    const Json base = parsed(R"([{"id":"a","x":1,"title":"A","color":"#111111"},{"id":"b","title":"B"}])");
    const Json desk =
        parsed(R"([{"id":"a","x":5,"title":"A","color":"#222222"},{"id":"b","title":"B desk"}])");
    const Json laptop =
        parsed(R"([{"id":"a","x":9,"title":"A","color":"#333333"},{"id":"b","title":"B laptop"}])");

    const Result at_desk = merge(base_of(base), Copy{desk, "Desk"}, Copy{laptop, "Laptop"});
    const Result at_laptop = merge(base_of(base), Copy{laptop, "Laptop"}, Copy{desk, "Desk"});

    // The order of the records does not count here, so they are compared sorted by id. They are
    // taken by value, which leaves the results themselves unsorted.
    auto by_id = [](Json records) {
        std::sort(records.begin(), records.end(),
                  [](const Json& l, const Json& r) { return id_of(l) < id_of(r); });
        return dump(records);
    };
    QCOMPARE(by_id(at_desk.records), by_id(at_laptop.records));
}

void TestNoteMerge::a_thousand_notes_merge_by_id() {
    Json base = Json::array();
    for (int i = 0; i < 1000; ++i)
        base.push_back(Json{{"id", "n" + std::to_string(i)}, {"content", std::to_string(i)}});
    Json ours = base;
    Json theirs = base;
    // Until the reverse, index i holds the note named n followed by i. The edits and the erase
    // rely on that and have to come before it.
    ours[10]["content"] = "ours";
    theirs[20]["content"] = "theirs";
    theirs.erase(theirs.begin() + 999);
    std::reverse(theirs.begin(), theirs.end());

    const Result result = merge(base_of(base), Copy{ours, "Desk"}, Copy{theirs, "Laptop", {{"n999", ""}}});

    QCOMPARE(int(result.records.size()), 999);
    // After the erase and the reverse, theirs holds n10 at index 988. Finding it at 10 with our
    // text shows that records are matched by id and not by position.
    QCOMPARE(text_of(result.records[10], "content"), std::string("ours"));
    QCOMPARE(text_of(result.records[20], "content"), std::string("theirs"));
    // Ours keeps its order.
    QCOMPARE(id_of(result.records[998]), std::string("n998"));
    QCOMPARE(fates(result), QStringLiteral("n20:changed n999:removed"));
}

void TestNoteMerge::duplicate_ids_get_fresh_ids_and_keep_their_content() {
    Json records =
        parsed(R"([{"id":"a","title":"first"},{"id":"b"},{"id":"a","title":"second"},{"id":"a"}])");
    // The first record with an id keeps it, and each later one gets the next id from the callback;
    // counting the calls makes the new ids predictable.
    int made = 0;
    const auto renamed = make_ids_unique(records, [&made] { return "fresh-" + std::to_string(++made); });

    QCOMPARE(
        dump(records),
        dump(parsed(
            R"([{"id":"a","title":"first"},{"id":"b"},{"id":"fresh-1","title":"second"},{"id":"fresh-2"}])")));
    QCOMPARE(int(renamed.size()), 2);
    // An entry gives the record's place, counted from one, and the id it had: the record titled
    // "second" is the third in the list.
    QCOMPARE(renamed[0].first, 3);
    QCOMPARE(renamed[0].second, std::string("a"));
}

QTEST_GUILESS_MAIN(TestNoteMerge)
#include "test_note_merge.moc"
