// SPDX-License-Identifier: MIT
#pragma once
// The program's questions and messages, answered by the test instead of a
// person.

#include "toolkit/msgbox.h"

namespace testsupport {

// Questions (tk::AskBox) fail the test and are answered Cancel: every test
// program starts so, and a test that answers questions puts this back.
void FailOnQuestions();
// Answers every question with `answer` and counts them in `*asked`.
void AnswerQuestions(tk::MsgAnswer answer, int* asked = nullptr);

} // namespace testsupport
