// The settings dialog over the fake host, the fake engine and scripted forms:
// what it refreshes and shows, and which settings OK writes, in order.
#include "mailplugin/tests/pluginfixture.h"

#include "mailplugin/settingsdialog.h"

namespace {

using kivfilter::State;
using C = kivfilter::EFormControl;
using Settings = std::map<std::string, std::string>;
using Writes = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kProject = "/projects/classifier.mvp";
constexpr const char* kLog = "/logs/check.log";
// Put into the engine's `configParam` after the start. It tells "nothing was handed over" apart
// from an empty text, which the engine does get when the log path is emptied.
constexpr const char* kUntouched = "(untouched)";

// The numeric value of a control is its index into the form's values, so the enum and the values
// have to keep the same order.
const kivfilter::CControlValue& At(const kivfilter::CFormValues& values, C control)
{
    return values[static_cast<std::size_t>(control)];
}

// The controls the dialog fills from the plug-in state, on one line.
std::string Dump(const kivfilter::CFormValues& values)
{
    // Gives the name of the first checked button of a group in the order listed, or "none" when no
    // button is checked.
    auto checkedOf = [&](std::initializer_list<C> group) -> std::string {
        for (const C control : group)
            if (At(values, control).checked) return kivfilter::FormControlSpec(control).name;
        return "none";
    };
    // Joining the values into one line lets a single comparison cover them all, and a failure then
    // shows the whole form at once.
    return "project=" + At(values, C::edt_ProjectPath).text +
           " log=" + (At(values, C::cb_Log).checked ? "on" : "off") +
           " logbutton=" + (At(values, C::sb_LogPath).enabled ? "enabled" : "disabled") +
           " logfile=" + At(values, C::edt_LogFile).text +
           " check=" + checkedOf({C::rb_Text, C::rb_HTML, C::rb_Complete}) +
           " parse=" + checkedOf({C::rb_Indifferent, C::rb_NonSpam, C::rb_Spam});
}

// The plug-in state the dialog works on, on one line.
std::string StateDump()
{
    const kivfilter::CPluginState& state = State();
    // In the expected lines below, mode 0 is text, 1 is HTML and 2 is complete mails; parse 0 is
    // indifferent, 1 is not spam and -1 is spam.
    return "project=" + state.projectPath + " disabled=" + (state.disabled ? "yes" : "no") +
           " logging=" + (state.logging ? "on" : "off") + " logfile=" + state.logPath +
           " mode=" + std::to_string(state.checkMode) +
           " parse=" + std::to_string(state.parseErrorResult);
}

// Runs a dialog in two steps: Start brings the plug-in up with known settings and wipes the traces
// of that start, then Dialog queues a script, opens the dialog and returns what the form recorded.
// What the host and the engine noted afterwards therefore stems from the dialog, except for the
// project loads, which keep counting from the start.
class SettingsDialog : public PluginTest {
protected:
    // Starts with a project, the log on and `changes` over that (an empty
    // value removes the setting); forgets what the start wrote and handed.
    void Start(const Settings& changes = {})
    {
        m_host.settings = {{"ProjectPath", kProject}, {"LogPath", kLog}, {"Log", "1"}};
        // An erased key makes the host answer -1 to a read, so {"LogPath", ""} stands for a
        // setting that was never stored, not for one stored as empty text.
        for (const auto& [key, value] : changes) {
            if (value.empty())
                m_host.settings.erase(key);
            else
                m_host.settings[key] = value;
        }
        // Demands a working start. A test that needs a failing one has to call PluginStart itself.
        ASSERT_EQ(kivfilter::PluginStart(), 0);
        m_host.writes.clear();
        m_host.translated.clear();
        m_engine->configParam = kUntouched;
    }

    // Runs the dialog with a form playing `script`; the form's record.
    const kivfilter::CFormRecord& Dialog(const std::string& script)
    {
        kivfilter::CFormScript parsed;
        std::string error;
        // A mistake in a test's script is reported here with the parser's message, so it isn't
        // mistaken for a fault of the dialog.
        EXPECT_TRUE(kivfilter::ParseFormScript(script, parsed, error)) << error;
        m_platform.formScripts.push_back(parsed);
        kivfilter::ShowSettingsDialog();
        // The platform appends a record for each scripted form, so the last one belongs to this
        // dialog. Appending to a deque leaves references to older records valid. The default form
        // makes no record, so its test must not come through here.
        return m_platform.formRecords.back();
    }

    // Includes the load done by the start, so tests either expect 1 for "no further load" or take
    // a difference.
    std::size_t Loads() const { return m_engine->loadedProjects.size(); }
};

// Each case starts afresh, plays one script and compares the writes as a list, which also shows
// their order and any repetition; the settings map would hide both.
TEST_F(SettingsDialog, ConfirmedChangesAreWrittenInOrder)
{
    struct Case {
        const char* label;
        Settings start;  // over the project and the log on
        const char* script;
        Writes writes;
        const char* state;        // the plug-in state afterwards
        const char* configParam;  // what the engine was handed
        std::size_t loads;        // project loads during the dialog
    };
    // Writes come in a fixed order, whatever order the script clicks in: LogPath, Log, Check,
    // OnParseError, ProjectPath. A value equal to the current one is not written. An emptied log
    // path is stored as Log "0", not as an empty LogPath, and an emptied project as "none". The
    // engine is handed a new log path only if logging was on before the dialog; in the last case
    // it starts off, so `configParam` stays untouched although logging ends up on.
    const Case cases[] = {
        {"cancel writes nothing",
         {},
         "set edt_LogFile /logs/other.log\nclick cb_Log\nclick rb_HTML\nclick rb_Spam\n"
         "set edt_ProjectPath /projects/other.mvp\ncancel",
         {},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"ok without changes writes nothing",
         {},
         "ok",
         {},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"emptied log path with logging on",
         {},
         "set edt_LogFile\nok",
         {{"Log", "0"}},
         "project=/projects/classifier.mvp disabled=no logging=off logfile= mode=0 parse=0",
         "",
         0},
        {"emptied log path and the box unchecked write Log once",
         {},
         "set edt_LogFile\nclick cb_Log\nok",
         {{"Log", "0"}},
         "project=/projects/classifier.mvp disabled=no logging=off logfile= mode=0 parse=0",
         "",
         0},
        {"new log path with logging on",
         {},
         "set edt_LogFile /logs/new.log\nok",
         {{"LogPath", "/logs/new.log"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/new.log mode=0 parse=0",
         "/logs/new.log",
         0},
        {"new log path with logging off",
         {{"Log", "0"}},
         "set edt_LogFile /logs/new.log\nok",
         {{"LogPath", "/logs/new.log"}},
         "project=/projects/classifier.mvp disabled=no logging=off logfile=/logs/new.log mode=0 parse=0",
         kUntouched,
         0},
        {"logging off",
         {},
         "click cb_Log\nok",
         {{"Log", "0"}},
         "project=/projects/classifier.mvp disabled=no logging=off logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"logging on",
         {{"Log", "0"}},
         "click cb_Log\nok",
         {{"Log", "1"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"check HTML",
         {},
         "click rb_HTML\nok",
         {{"Check", "HTML"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=1 parse=0",
         kUntouched,
         0},
        {"check complete mails",
         {},
         "click rb_Complete\nok",
         {{"Check", "Complete"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=2 parse=0",
         kUntouched,
         0},
        {"check text again",
         {{"Check", "HTML"}},
         "click rb_Text\nok",
         {{"Check", "Text"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"the same check mode",
         {{"Check", "Complete"}},
         "click rb_Complete\nok",
         {},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=2 parse=0",
         kUntouched,
         0},
        {"parse errors not spam",
         {},
         "click rb_NonSpam\nok",
         {{"OnParseError", "1"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=1",
         kUntouched,
         0},
        {"parse errors spam",
         {},
         "click rb_Spam\nok",
         {{"OnParseError", "-1"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=-1",
         kUntouched,
         0},
        {"parse errors indifferent again",
         {{"OnParseError", "-1"}},
         "click rb_Indifferent\nok",
         {{"OnParseError", "0"}},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"the same parse-error result",
         {{"OnParseError", "1"}},
         "click rb_NonSpam\nok",
         {},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=1",
         kUntouched,
         0},
        {"emptied project path",
         {},
         "set edt_ProjectPath\nok",
         {{"ProjectPath", "none"}},
         "project=none disabled=yes logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"the same project path",
         {},
         "set edt_ProjectPath /projects/classifier.mvp\nok",
         {},
         "project=/projects/classifier.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         0},
        {"a new project",
         {},
         "choose /projects/new.mvp\nclick sb_Project\nok",
         {{"ProjectPath", "/projects/new.mvp"}},
         "project=/projects/new.mvp disabled=no logging=on logfile=/logs/check.log mode=0 parse=0",
         kUntouched,
         1},
        {"everything at once, in order",
         {{"Log", "0"}},
         "set edt_ProjectPath /projects/new.mvp\nclick rb_Spam\nclick rb_Complete\nclick cb_Log\n"
         "set edt_LogFile /logs/new.log\nok",
         {{"LogPath", "/logs/new.log"},
          {"Log", "1"},
          {"Check", "Complete"},
          {"OnParseError", "-1"},
          {"ProjectPath", "/projects/new.mvp"}},
         "project=/projects/new.mvp disabled=no logging=on logfile=/logs/new.log mode=2 parse=-1",
         kUntouched,
         1},
    };
    for (const Case& c : cases) {
        // Clears settings, writes, messages and engine state, so no case inherits anything from
        // the one before.
        RestartPlugin();
        Start(c.start);
        // Taken after the start, whose own load would otherwise be counted as the dialog's.
        const std::size_t loadsBefore = Loads();
        Dialog(c.script);
        EXPECT_EQ(m_host.writes, c.writes) << c.label;
        EXPECT_EQ(StateDump(), c.state) << c.label;
        EXPECT_EQ(m_engine->configParam, c.configParam) << c.label;
        EXPECT_EQ(Loads() - loadsBefore, c.loads) << c.label;
        // Loading a new project successfully must stay silent too, not just the cases without a
        // change.
        EXPECT_TRUE(m_platform.messages.empty()) << c.label;
    }
}

TEST_F(SettingsDialog, EmptiedLogPathUnchecksTheLogBox)
{
    Start();
    const kivfilter::CFormRecord& record = Dialog("set edt_LogFile\nok");
    // `closed` holds the values as the user left them, `destroyed` those at the end of the form's
    // life. The difference between the two shows that the dialog itself unchecked the box while
    // handling OK.
    EXPECT_TRUE(At(record.closed, C::cb_Log).checked) << "the user left it checked";
    EXPECT_FALSE(At(record.destroyed, C::cb_Log).checked);
    // The button follows the box: once logging is off, there is no log file to choose.
    EXPECT_FALSE(At(record.destroyed, C::sb_LogPath).enabled);
    EXPECT_EQ(m_host.settings["LogPath"], kLog) << "the stored path is kept";
}

TEST_F(SettingsDialog, RefreshFromTheHostHoldsEvenOnCancel)
{
    Start();
    // Replaced after the start, so the new values can reach the form and the state only if the
    // dialog reads the host again.
    m_host.settings = {{"ProjectPath", "/projects/other.mvp"},
                       {"LogPath", "/logs/other.log"},
                       {"Log", "0"},
                       {"Check", "Complete"},
                       {"OnParseError", "-1"}};
    const kivfilter::CFormRecord& record = Dialog("cancel");
    EXPECT_EQ(Dump(record.shown),
              "project=/projects/other.mvp log=off logbutton=disabled logfile=/logs/other.log "
              "check=rb_Complete parse=rb_Spam");
    EXPECT_EQ(StateDump(),
              "project=/projects/other.mvp disabled=no logging=off logfile=/logs/other.log mode=2 "
              "parse=-1");
    EXPECT_TRUE(m_host.writes.empty());
    // The single load is that of the start. The state now names /projects/other.mvp while the
    // engine has still loaded just the former project.
    EXPECT_EQ(Loads(), 1u) << "a refreshed path is not loaded";
}

TEST_F(SettingsDialog, FormShowsTheCurrentSettings)
{
    struct Case {
        Settings start;
        const char* shown;
    };
    // Values are matched exactly: "html" and "yes" aren't recognised and fall back to text and
    // indifferent. Without a log path, logging shows as off although Log is "1". A project of
    // "none" and a missing one both show as an empty field.
    const Case cases[] = {
        {{},
         "project=/projects/classifier.mvp log=on logbutton=enabled logfile=/logs/check.log "
         "check=rb_Text parse=rb_Indifferent"},
        {{{"Check", "HTML"}, {"OnParseError", "1"}, {"Log", "0"}},
         "project=/projects/classifier.mvp log=off logbutton=disabled logfile=/logs/check.log "
         "check=rb_HTML parse=rb_NonSpam"},
        {{{"Check", "html"}, {"OnParseError", "yes"}, {"Log", "1"}, {"LogPath", ""}},
         "project=/projects/classifier.mvp log=off logbutton=disabled logfile= "
         "check=rb_Text parse=rb_Indifferent"},
        {{{"ProjectPath", "none"}},
         "project= log=on logbutton=enabled logfile=/logs/check.log check=rb_Text "
         "parse=rb_Indifferent"},
        {{{"ProjectPath", ""}},
         "project= log=on logbutton=enabled logfile=/logs/check.log check=rb_Text "
         "parse=rb_Indifferent"},
    };
    for (const Case& c : cases) {
        RestartPlugin();
        Start(c.start);
        const kivfilter::CFormRecord& record = Dialog("cancel");
        EXPECT_EQ(Dump(record.shown), c.shown);
        EXPECT_EQ(At(record.shown, C::l_Version).text, "Version");
        EXPECT_EQ(At(record.shown, C::l_VersionText).text, "0.8.6");
        // The data folder is the module folder, here "plugins", plus "/kivfilter". Both file
        // dialogs have to start in it.
        const std::string dataFolder = m_folder.Path() + "/plugins/kivfilter";
        EXPECT_EQ(At(record.shown, C::od_Project).initialFolder, dataFolder);
        EXPECT_EQ(At(record.shown, C::od_LogFile).initialFolder, dataFolder);
    }
}

TEST_F(SettingsDialog, EmptiedProjectStaysEmptyWhenOpenedAgain)
{
    Start();
    Dialog("set edt_ProjectPath\nok");
    EXPECT_EQ(m_host.settings["ProjectPath"], "none");
    // The engine would now answer 1, so a result of 0 together with no runs proves that the check
    // ended before reaching it.
    m_engine->output = "1";
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0);
    EXPECT_EQ(m_engine->runs, 0) << "disabled";

    // Even when the host holds a path again, "none" keeps the field empty.
    m_host.settings["ProjectPath"] = kProject;
    // A path refreshed from the host normally replaces the one in the state, but not when the
    // state holds "none": an emptied project stays off while the plug-in runs.
    const kivfilter::CFormRecord& record = Dialog("cancel");
    EXPECT_EQ(At(record.shown, C::edt_ProjectPath).text, "");
    EXPECT_EQ(State().projectPath, "none");
}

TEST_F(SettingsDialog, ConfirmingReenablesAfterAnEngineException)
{
    Start();
    // Makes the engine fail while running: it reports an exception and gives no output. The check
    // then answers the neutral 0 and switches the plug-in off.
    m_engine->outputNull = true;
    m_engine->runException = "stack overflow in rule Body";
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0);
    ASSERT_TRUE(State().disabled);

    // OK without a single change is enough to lift the switch-off. It stores nothing, and the form
    // still shows the error that caused it.
    const kivfilter::CFormRecord& record = Dialog("ok");
    EXPECT_TRUE(At(record.shown, C::l_ErrorMessage).red);
    EXPECT_EQ(At(record.shown, C::l_ErrorMessage).text, "stack overflow in rule Body");
    EXPECT_FALSE(State().disabled);
    EXPECT_TRUE(m_host.writes.empty());
    EXPECT_EQ(Loads(), 1u) << "the unchanged project is not loaded again";

    // With the engine working again, -1 can come only from a real run, which shows that checking
    // is back on and not merely that the flag is clear.
    m_engine->outputNull = false;
    m_engine->runException.clear();
    m_engine->output = "-1";
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), -1);
}

TEST_F(SettingsDialog, NewProjectThatFailsIsNotStored)
{
    struct Case {
        const char* label;
        bool loadResult;
        bool compileResult;
        const char* loadException;
        const char* compileException;
        std::vector<std::string> messages;
    };
    // An exception's own text takes the place of the general "could not compile" or "could not
    // load" message. After an exception while loading, a second message follows that asks for an
    // existing project.
    const Case cases[] = {
        {"does not compile",
         true,
         false,
         "",
         "",
         {"could not compile the project\n\"/projects/new.mvp\"!"}},
        {"does not load",
         false,
         true,
         "",
         "",
         {"could not load the project\n\"/projects/new.mvp\"!"}},
        {"compile ends in an engine exception",
         true,
         false,
         "",
         "rule Body: bad token",
         {"rule Body: bad token"}},
        // The engine answers false after its exception; the load still counts as done.
        {"load ends in an engine exception",
         false,
         true,
         "Project file not found",
         "",
         {"Project file not found", "Please select an existing project by the settings dialog!"}},
    };
    for (const Case& c : cases) {
        RestartPlugin();
        Start();
        m_engine->loadResult = c.loadResult;
        m_engine->loadException = c.loadException;
        m_engine->compileResult = c.compileResult;
        m_engine->compileException = c.compileException;
        // The HTML click shows that a failing project doesn't hold back the other changes: Check
        // is written, ProjectPath is not.
        Dialog("click rb_HTML\nset edt_ProjectPath /projects/new.mvp\nok");
        EXPECT_EQ(m_host.writes, (Writes{{"Check", "HTML"}})) << c.label;
        EXPECT_EQ(m_host.settings["ProjectPath"], kProject) << c.label;
        // The former project isn't taken up again in the state: the path is empty and checking is
        // off, although the host still stores the old path.
        EXPECT_EQ(StateDump(),
                  "project= disabled=yes logging=on logfile=/logs/check.log mode=1 parse=0")
            << c.label;
        EXPECT_EQ(m_platform.messages, c.messages) << c.label;
        ASSERT_FALSE(m_engine->loadedProjects.empty());
        // Shows that the new project was really handed to the engine and not refused beforehand.
        EXPECT_EQ(m_engine->loadedProjects.back(), "/projects/new.mvp") << c.label;

        // Puts the engine in order again, so the 0 below is due to the plug-in being disabled and
        // not to an engine that still fails.
        m_engine->loadResult = m_engine->compileResult = true;
        m_engine->loadException.clear();
        m_engine->compileException.clear();
        m_engine->output = "1";
        // The HTML check is the one that fits mode 1, which this dialog has just set; with the
        // text check, a 0 could have another cause.
        EXPECT_EQ(kivfilter::CheckHtmlPart(0, "text"), 0) << c.label;
        EXPECT_EQ(m_engine->runs, 0) << c.label;
    }
}

TEST_F(SettingsDialog, ErrorLabelIsRedUnlessThereIsNoError)
{
    struct Case {
        const char* lastError;
        bool red;
    };
    // Only the exact text "no error" keeps the label from being red. A capital letter, a trailing
    // blank or an empty text each count as an error.
    const Case cases[] = {
        {"no error", false}, {"could not compile the project\n\"/p.mvp\"!", true},
        {"", true},          {"No error", true},
        {"no error ", true},
    };
    Start();
    for (const Case& c : cases) {
        // Set directly in the state, so no real failure has to be staged; neither opening nor
        // cancelling the dialog replaces it.
        State().lastError = c.lastError;
        const kivfilter::CFormRecord& record = Dialog("cancel");
        EXPECT_EQ(At(record.shown, C::l_ErrorMessage).text, c.lastError);
        EXPECT_EQ(At(record.shown, C::l_ErrorMessage).red, c.red) << c.lastError;
    }
}

TEST_F(SettingsDialog, NineCaptionsTheMemoAndBothFiltersAreTranslated)
{
    Start();
    // Every caption of the form has a translation; only some are asked for.
    kivfilter::CScriptedForm blank{kivfilter::CFormScript{}};
    // Without an entry the fake host returns the text unchanged, and a caption translated by
    // mistake would go unnoticed. With entries for all of them, it would show up with "T:" in
    // front.
    for (const kivfilter::CControlSpec& spec : kivfilter::FormControlTable())
        if (*spec.text != '\0') m_host.dictionary[spec.text] = std::string("T:") + spec.text;
    // The memo is looked up as one joined text, so the dictionary needs the joined form as its
    // key, not the single lines.
    const std::string memo = kivfilter::JoinMemoLines(blank.Text(C::memo_Info));
    m_host.dictionary[memo] = "T:memo";
    m_host.dictionary[kivfilter::kLogFileFilter] = "T:logs|*.log";
    m_host.dictionary[kivfilter::kProjectFilter] = "T:projects|*.mvp";
    m_host.dictionary["Version"] = "T:Version";
    m_host.dictionary["0.8.6"] = "T:0.8.6";

    const kivfilter::CFormRecord& record = Dialog("cancel");
    // Fixes the order as well: nine captions first, then the memo, then the log filter and the
    // project filter. "Version" and the number are missing on purpose, although the dictionary has
    // entries for both.
    EXPECT_EQ(m_host.translated,
              (std::vector<std::string>{"Author:", "Last error:", "Check:", "Complete",
                                        "Result on parser error", "Non-Spam", "Morvane Project",
                                        "Write log-data into", "&Cancel", memo,
                                        kivfilter::kLogFileFilter, kivfilter::kProjectFilter}));
    const C translated[] = {C::l_Author,    C::l_Error,         C::rg_ExaminationOf,
                            C::rb_Complete, C::rg_OnParseError, C::rb_NonSpam,
                            C::l_Project,   C::cb_Log,          C::btn_Cancel};
    for (const kivfilter::CControlSpec& spec : kivfilter::FormControlTable()) {
        const bool isTranslated = std::find(std::begin(translated), std::end(translated),
                                            spec.control) != std::end(translated);
        // These controls are left out because their text isn't a plain caption: edits show
        // settings, and the memo, the error and the version are checked one by one below.
        if (spec.kind == kivfilter::EControlKind::Edit || spec.control == C::memo_Info ||
            spec.control == C::l_ErrorMessage || spec.control == C::l_Version ||
            spec.control == C::l_VersionText)
            continue;
        EXPECT_EQ(At(record.shown, spec.control).text,
                  isTranslated ? std::string("T:") + spec.text : std::string(spec.text))
            << spec.name;
    }
    EXPECT_EQ(At(record.shown, C::memo_Info).text, "T:memo");
    EXPECT_EQ(At(record.shown, C::l_Version).text, "Version");
    EXPECT_EQ(At(record.shown, C::l_VersionText).text, "0.8.6");
    EXPECT_EQ(At(record.shown, C::l_ErrorMessage).text, "no error");
    EXPECT_EQ(At(record.shown, C::od_LogFile).filter, "T:logs|*.log");
    EXPECT_EQ(At(record.shown, C::od_Project).filter, "T:projects|*.mvp");
}

TEST_F(SettingsDialog, MemoLinesJoinWithOneBlank)
{
    struct Case {
        const char* lines;
        const char* joined;
    };
    // A line break becomes a blank unless the text so far already ends in one. So "a\n\nb" gives
    // "a b": the first break adds the blank and the second adds nothing. Existing blanks are kept,
    // as in "a  \nb", and an empty first line leaves a leading blank.
    const Case cases[] = {
        {"a\nb \nc", "a b c"}, {"a\nb\nc", "a b c"}, {"a", "a"},         {"", ""},
        {"a \nb", "a b"},      {"a\n\nb", "a b"},    {"a  \nb", "a  b"}, {"\na", " a"},
    };
    for (const Case& c : cases) EXPECT_EQ(kivfilter::JoinMemoLines(c.lines), c.joined) << c.lines;

    // The dialog translates the joined text as one.
    Start();
    m_host.dictionary["a b c"] = "x y z";
    kivfilter::CScriptedForm form{kivfilter::CFormScript{}};
    form.SetText(C::memo_Info, "a\nb \nc");
    // Called on a form built here, without opening a dialog, so the memo can hold lines picked for
    // this test.
    kivfilter::FillDialogTexts(form);
    EXPECT_EQ(form.Text(C::memo_Info), "x y z");
}

TEST_F(SettingsDialog, FileDialogsStartAtTheEditsTextInTheDataFolder)
{
    Start();
    // The first file dialog is cancelled and the second returns a file. The form itself is
    // cancelled at the end, which doesn't matter here since only the form's record is looked at.
    const kivfilter::CFormRecord& record = Dialog(
        "set edt_ProjectPath /projects/typed.mvp\nchoose-nothing\nclick sb_Project\n"
        "choose /logs/chosen.log\nclick sb_LogPath\ncancel");
    const std::string dataFolder = m_folder.Path() + "/plugins/kivfilter";
    ASSERT_EQ(record.dialogs.size(), 2u);
    EXPECT_EQ(record.dialogs[0].dialog, C::od_Project);
    EXPECT_EQ(record.dialogs[0].fileName, "/projects/typed.mvp");
    EXPECT_EQ(record.dialogs[0].initialFolder, dataFolder);
    // The dictionary is empty, so the host gives the filter back as it was sent and it can be
    // compared with the constant.
    EXPECT_EQ(record.dialogs[0].filter, kivfilter::kProjectFilter);
    EXPECT_EQ(record.dialogs[1].dialog, C::od_LogFile);
    // The file dialog opens with the text the edit held at that moment; the chosen file reaches
    // the edit only afterwards, as `closed` shows.
    EXPECT_EQ(record.dialogs[1].fileName, kLog);
    EXPECT_EQ(record.dialogs[1].initialFolder, dataFolder);
    EXPECT_EQ(record.dialogs[1].filter, kivfilter::kLogFileFilter);
    EXPECT_EQ(At(record.closed, C::edt_ProjectPath).text, "/projects/typed.mvp")
        << "a cancelled dialog keeps the edit's text";
    EXPECT_EQ(At(record.closed, C::edt_LogFile).text, "/logs/chosen.log");

    // With logging off the log button is disabled: its click runs no dialog.
    RestartPlugin();
    Start({{"Log", "0"}});
    // The file offered by "choose" is never used, because the disabled button ignores the click
    // and the edit keeps its path.
    const kivfilter::CFormRecord& off = Dialog("choose /logs/x.log\nclick sb_LogPath\ncancel");
    EXPECT_TRUE(off.dialogs.empty());
    EXPECT_EQ(At(off.closed, C::edt_LogFile).text, kLog);
}

TEST_F(SettingsDialog, DefaultFormChangesNothing)
{
    Start();
    m_platform.defaultForm = true;
    // Changed after the start, so the HTML mode checked below can come only from the refresh when
    // the dialog opens.
    m_host.settings["Check"] = "HTML";
    // Called directly because the default form leaves no record for the Dialog helper to return.
    kivfilter::ShowSettingsDialog();
    EXPECT_EQ(m_platform.messages, std::vector<std::string>{kivfilter::kNoDialogMessage});
    EXPECT_TRUE(m_host.writes.empty());
    EXPECT_EQ(State().checkMode, kivfilter::kCheckHtml) << "the refresh holds";
    EXPECT_FALSE(State().disabled);
}

TEST_F(SettingsDialog, WithoutEngineTheLogPathIsStillTaken)
{
    m_platform.engineMissing = true;
    m_host.settings = {{"LogPath", kLog}, {"Log", "1"}};
    // Without the engine the start answers -1, so the Start helper, which insists on 0, can't be
    // used here.
    ASSERT_EQ(kivfilter::PluginStart(), -1);
    m_platform.messages.clear();
    Dialog("set edt_LogFile /logs/new.log\nset edt_ProjectPath /projects/new.mvp\nok");
    // The log path needs no engine and is stored. The project can't be loaded without one, so its
    // path is neither stored nor kept in the state. The writes weren't cleared after the start, so
    // this also shows that the failed start wrote nothing.
    EXPECT_EQ(m_host.writes, (Writes{{"LogPath", "/logs/new.log"}}));
    EXPECT_EQ(StateDump(), "project= disabled=yes logging=on logfile=/logs/new.log mode=0 parse=0");
}

}  // namespace
