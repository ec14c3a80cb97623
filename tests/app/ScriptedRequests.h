// A scripted window for the document tests: file dialogs, questions and colour dialogs answer
// from queues set up by the test, and an unexpected dialog fails the test instead of blocking.
// It keeps what a real window would show (caption, control state, radios, edit texts) and, like
// the real up-down controls, writes each position into its edit and runs the edit handler when
// the text changes.
#pragma once

#include "app/PictureImport.h"
#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"
#include "support/ScriptedErrors.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CScriptedRequests final : public CWindowRequests, public CScriptedErrors
{
public:
    // Set before the document runs anything that calls back.
    CTemplateDocument* document = nullptr;

    std::deque<std::string> openPaths;
    std::deque<std::string> savePaths;
    std::deque<Answer> answers;
    std::deque<uint32_t> colours; // each one an OK with that colour; empty: the dialog is cancelled
    // Each import dialog: the script sets the options and answers OK (true) or Cancel.
    std::deque<std::function<bool(CPictureImport&)>> imports;
    std::vector<std::string> importPaths;
    // Progress: every report's text, and the report after which the user stops the task (none
    // when negative).
    std::vector<std::string> progressTexts;
    int stopAfterReports = -1;
    bool progressOpen = false; // reported and not yet ended

    std::vector<std::string> questions;
    std::vector<std::string> openFilters;
    std::vector<std::string> saveDefaultNames;
    std::string caption = "Orvane Caller ID JOV Tool";
    ControlState controls{};
    bool pocketChecked = true;
    bool pocketEnabled = true;
    bool smartEnabled = true;
    std::array<std::string, 4> edits{};
    std::array<int32_t, 4> spinUpper{};
    bool timerRunning = false;
    int redraws = 0;
    int focusMovedOffSave = 0;
    int beeps = 0;

    std::string& Edit(WindowField field) { return edits[static_cast<size_t>(field)]; }

    // The user types the whole text into an edit (each change runs the handler, as Qt's
    // textChanged does).
    void Type(WindowField field, const std::string& text)
    {
        for (size_t i = 1; i <= text.size(); ++i)
            SetEditText(field, text.substr(0, i));
    }
    void SetEditText(WindowField field, const std::string& text)
    {
        if (Edit(field) == text)
            return;
        Edit(field) = text;
        if (document != nullptr)
            document->OnChange(field, text.c_str());
    }

    std::string ChooseFileToOpen(const char* filter) override
    {
        openFilters.push_back(filter);
        if (openPaths.empty()) {
            ADD_FAILURE() << "unexpected file-open dialog";
            return std::string();
        }
        std::string path = openPaths.front();
        openPaths.pop_front();
        return path;
    }
    std::string ChooseFileToSave(const std::string& defaultName, const char* defaultExtension,
                                 const char* filter) override
    {
        EXPECT_STREQ(defaultExtension, "jov");
        EXPECT_STREQ(filter, "Caller ID template files (*.jov)|*.jov||");
        saveDefaultNames.push_back(defaultName);
        if (savePaths.empty()) {
            ADD_FAILURE() << "unexpected file-save dialog";
            return std::string();
        }
        std::string path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    bool ChooseColour(Swatch, uint32_t, uint32_t* chosen) override
    {
        if (colours.empty())
            return false;
        *chosen = colours.front();
        colours.pop_front();
        return true;
    }
    bool ChooseImportOptions(CPictureImport& import) override
    {
        importPaths.push_back(import.Path());
        if (imports.empty()) {
            ADD_FAILURE() << "unexpected import dialog";
            return false;
        }
        const std::function<bool(CPictureImport&)> script = imports.front();
        imports.pop_front();
        return script(import);
    }
    bool ShowProgress(const std::string& text, int32_t, int32_t) override
    {
        progressTexts.push_back(text);
        progressOpen = true;
        return stopAfterReports < 0 || static_cast<int>(progressTexts.size()) <= stopAfterReports;
    }
    void EndProgress() override { progressOpen = false; }
    Answer Ask(const std::string& text) override
    {
        questions.push_back(text);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return Answer::Cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& text) override { RecordError(text); }
    bool ShowErrorOfferingImport(const std::string& text) override { return OfferImport(text); }
    void UpdateCaption() override { caption = document->Caption(); }
    void UpdateControls() override { controls = document->GetControlState(); }
    void SetPlatformRadios() override
    {
        pocketChecked = document->IsPocketPC();
        pocketEnabled = pocketChecked;
        smartEnabled = !pocketChecked;
    }
    void EnableBothPlatformRadios() override
    {
        pocketEnabled = true;
        smartEnabled = true;
    }
    void PlaceImageArea() override {}
    void RedrawPreview() override { ++redraws; }
    void RepaintSwatch(Swatch) override {}
    void SetSpinRange(WindowField field, int32_t lower, int32_t upper) override
    {
        EXPECT_EQ(lower, 0);
        spinUpper[static_cast<size_t>(field)] = upper;
    }
    void SetSpinPosition(WindowField field, int32_t position) override
    {
        SetEditText(field, std::to_string(position));
    }
    void MoveFocusOffSave() override { ++focusMovedOffSave; }
    void FocusPlayButton() override {}
    void Beep() override { ++beeps; }
    void StartTimer() override { timerRunning = true; }
    void StopTimer() override { timerRunning = false; }
};
