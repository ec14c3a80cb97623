// The error messages of a scripted window, shared by the document's scripted requests and the
// window's scripted prompts: each message is recorded, and Load GIF's refusals that offer the
// import answer from a queue the test prepares.
#pragma once

#include <deque>
#include <string>
#include <vector>

class CScriptedErrors
{
public:
    std::vector<std::string> errors;
    std::vector<std::string> importOffers; // the refusals shown with the Import button
    std::deque<bool> importOfferAnswers;   // true presses Import

    void RecordError(const std::string& text) { errors.push_back(text); }
    // Recorded in errors too; presses Import only when the test said so (OK otherwise).
    bool OfferImport(const std::string& text)
    {
        errors.push_back(text);
        importOffers.push_back(text);
        if (importOfferAnswers.empty())
            return false;
        const bool import = importOfferAnswers.front();
        importOfferAnswers.pop_front();
        return import;
    }
};
