#pragma once
// Questionnaires for the scripts: data updates as message 28, the current data
// and the questionnaire view as script tasks. The data reaches the scripts as
// the SDK's parameter table, a host object read by key (ParamTableObject.h).
// Every record made here lasts only as long as the script environment that
// asked for it. Main thread only.
#include <memory>
#include <string>

class CSTab;

class QuestionnaireApi {
public:
    QuestionnaireApi() = delete;

    // Each call adds one more listener: one update then sends message 28
    // {errorCode, data} once per call.
    static void RegisterQuestionnaireDataUpdate();
    // An unstarted task that ends with {errorCode, data}. Only the task
    // started last hears the answer; an earlier one stays open until the
    // scripts stop it.
    static std::shared_ptr<CSTab> TabGetQuestionnaireData();
    // An unstarted task that stops, without output, when the view closes.
    static std::shared_ptr<CSTab> TabshowQuestionnaireView(const std::string& url);
};
