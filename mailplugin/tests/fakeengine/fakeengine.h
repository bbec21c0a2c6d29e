// Test-only: the script and record of the fake engine library, a stand-in
// for libkiv_engine.so that exports the twelve functions the plug-in binds.
// A test loads the fake by path, finds `FakeEngineControl` and scripts it
// before the plug-in runs; the fake records what the plug-in asked of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CFakeEngineControl {
    // The script.
    std::string loadException;     // reported through the exception callback when not empty
    std::string compileException;  // reported through the exception callback when not empty
    std::string output;            // what a run answers
    std::string runException;      // reported during a run when not empty
    // When not empty, a run answers the output of the first keyword found in
    // its input ("0" when none is); the output "parse error" reports a parser
    // message instead. Read at load from KIV_FAKE_ENGINE_KEYWORDS, written as
    // "keyword=output;keyword=output", for tests that run another process;
    // loading a project file that exists replaces it with the file's text.
    std::vector<std::pair<std::string, std::string>> keywordOutputs;
    int versionMajor = 1;
    int versionMinor = 7;
    int versionRelease = 5;
    bool loadResult = true;
    bool compileResult = true;
    bool outputNull = false;     // a run answers null (as after an exception)
    bool parserMessage = false;  // a run reports a parser message

    // The record.
    std::vector<std::string> loadedProjects;
    std::string sourceRoot;
    std::string configParam;
    std::string lastInputHead;  // the first 16 characters of the last input
    std::string lastExtra;
    std::size_t lastInputLength = 0;
    int initCalls = 0;
    int freeCalls = 0;
    int runs = 0;
    bool lastFreshScope = false;
    bool lastLastInput = false;
    bool parserMessageCallbackSet = false;
    bool exceptionCallbackSet = false;

    void Reset() { *this = CFakeEngineControl{}; }
};

using FakeEngineControlFunction = CFakeEngineControl* (*)();
constexpr const char* kFakeEngineControlName = "FakeEngineControl";
