// SPDX-License-Identifier: MIT
#pragma once
// The key rule in force: how the next picture is read and how the open one
// was, kept in the user's settings so that it stays for later opens and
// the next start.

#include "editor/history/keyrulestore.h"
#include "maskbuild/keyrule.h"

#include <QObject>

class QSettings;

class KeySettings : public QObject, public KeyRuleStore {
    Q_OBJECT
public:
    // The rule last kept in the settings, held to safe ranges; the default
    // rule when none was kept.
    KeySettings();

    const ModBitmap::KeyRule& Rule() const override { return rule_; }
    // Keeps `rule` (held to safe ranges) and tells Changed when it differs.
    void SetRule(const ModBitmap::KeyRule& rule);
    // Undo and redo: the rule the panels they put back were read with.
    void PutBackRule(const ModBitmap::KeyRule& rule) override { SetRule(rule); }

    static ModBitmap::KeyRule Read(const QSettings& settings);
    static void Write(QSettings& settings, const ModBitmap::KeyRule& rule);

signals:
    void Changed();

private:
    ModBitmap::KeyRule rule_;
};
