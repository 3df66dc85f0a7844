// SPDX-License-Identifier: MIT
#pragma once
// The question at start-up about a recovery copy left behind.

#include "editor/recovery/recoverycopy.h"

#include <functional>

class QWidget;

enum class RecoveryAnswer { Restore, Discard, Later };

// Asks "Wiederherstellen", "Verwerfen" or "Später", naming the picture and
// the time of its last change. Closing the box answers Later.
RecoveryAnswer AskAboutCopy(QWidget* parent, const RecoveryInfo& info);

// Answers in place of the box, so that no modal box blocks a test; an
// empty sink asks again.
using RecoveryAnswerSink = std::function<RecoveryAnswer(const RecoveryInfo& info, const QString& text)>;
void SetRecoveryAnswerSink(RecoveryAnswerSink sink);
