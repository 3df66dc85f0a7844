// SPDX-License-Identifier: MIT
#include "toolkit/transferlog.h"

namespace tk {

namespace detail {
// Holds the single sink pointer that Announce reads at the start of each transfer.
TransferSink* g_transferSink = nullptr;
}

TransferSink::~TransferSink() = default;

void SetTransferSink(TransferSink* sink)
{
    detail::g_transferSink = sink;
}

} // namespace tk
