// The window's modal dialogs as a script: each request takes the next prepared answer and is
// recorded, so a test can run the real window and check what the user would have seen. A request
// with no answer prepared gets "cancel" and counts as unexpected.
#pragma once

#include "app/PictureImport.h"
#include "app/window/ImportDlg.h"
#include "app/window/WindowPrompts.h"
#include "support/ScriptedErrors.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SaveRequest
{
    std::string defaultName;
    std::string defaultExtension;
    std::string filter;
};

class CScriptedPrompts final : public CWindowPrompts, public CScriptedErrors
{
public:
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<Answer> askAnswers;
    std::deque<std::optional<uint32_t>> colourAnswers;
    // Each import dialog is made for real but never run: its script drives the controls and ends
    // with OK or Cancel (or neither, which counts as Cancel).
    std::deque<std::function<void(CImportDlg&)>> importScripts;

    std::vector<std::string> openFilters;
    std::vector<std::string> openFolders; // where each open dialog started
    std::vector<SaveRequest> saveRequests;
    std::vector<std::string> questions;
    std::vector<uint32_t> colourRequests;
    std::vector<std::string> importPaths;
    int aboutCount = 0;
    int beeps = 0;
    int unexpected = 0;

    std::optional<std::string> ChooseFileToOpen(QWidget*, const char* filter,
                                                const std::string& folder) override
    {
        openFilters.push_back(filter);
        openFolders.push_back(folder);
        return Next(openAnswers, std::optional<std::string>());
    }
    std::optional<std::string> ChooseFileToSave(QWidget*, const std::string& defaultName,
                                                const char* defaultExtension,
                                                const char* filter) override
    {
        saveRequests.push_back({defaultName, defaultExtension, filter});
        return Next(saveAnswers, std::optional<std::string>());
    }
    Answer Ask(QWidget*, const std::string& text) override
    {
        questions.push_back(text);
        return Next(askAnswers, Answer::Cancel);
    }
    void ShowError(QWidget*, const std::string& text) override { RecordError(text); }
    bool ShowErrorOfferingImport(QWidget*, const std::string& text) override
    {
        return OfferImport(text);
    }
    std::optional<uint32_t> ChooseColour(QWidget*, uint32_t current) override
    {
        colourRequests.push_back(current);
        return Next(colourAnswers, std::optional<uint32_t>());
    }
    void ShowAbout(QWidget*) override { ++aboutCount; }
    bool ChooseImportOptions(QWidget* owner, CPictureImport& import) override
    {
        importPaths.push_back(import.Path());
        const std::function<void(CImportDlg&)> script =
            Next(importScripts, std::function<void(CImportDlg&)>());
        if (!script)
            return false;
        CImportDlg dialog(import, *this, owner);
        dialog.show();
        script(dialog);
        return dialog.result() == QDialog::Accepted;
    }
    void Beep(QWidget*) override { ++beeps; }

private:
    template <typename T> T Next(std::deque<T>& answers, T fallback)
    {
        if (answers.empty()) {
            ++unexpected;
            return fallback;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
