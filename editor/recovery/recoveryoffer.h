// SPDX-License-Identifier: MIT
#pragma once
// At start-up: every recovery copy that no running Velumbra holds is
// offered, one by one. The first one restored goes into the window that
// is there; each further one gets a window of its own. A damaged or
// foreign file is set aside with a message.

#include <functional>

class QWidget;
class RecoveryWriter;

// `first`: the window there is, and its writer; `another`: makes and shows
// a new window and gives its writer. Returns how many copies were
// restored.
int OfferRecoveryCopies(QWidget& firstWindow, RecoveryWriter& first,
                        const std::function<RecoveryWriter&()>& another);
