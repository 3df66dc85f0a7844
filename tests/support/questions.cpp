// SPDX-License-Identifier: MIT
#include "support/questions.h"

#include <gtest/gtest.h>

namespace testsupport {

void FailOnQuestions()
{
    // A question nobody answers would block the test for ever.
    tk::SetAskSink([](tk::MsgButtons, const QString&, const QString& text) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return tk::MsgAnswer::Cancel;
    });
}

void AnswerQuestions(tk::MsgAnswer answer, int* asked)
{
    tk::SetAskSink([answer, asked](tk::MsgButtons, const QString&, const QString&) {
        if (asked)
            ++*asked;
        return answer;
    });
}

} // namespace testsupport
