// SPDX-License-Identifier: MIT
#pragma once
#include "maskbuild/keyrule.h"

// Where the key rule in force is kept: each state remembers the rule its
// panels were read with, and undo puts it back with them.
class KeyRuleStore {
public:
    virtual const ModBitmap::KeyRule& Rule() const = 0;
    virtual void PutBackRule(const ModBitmap::KeyRule& rule) = 0;

protected:
    ~KeyRuleStore() = default;
};
