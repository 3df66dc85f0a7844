// SPDX-License-Identifier: MIT
// The rule as the settings keep it: what is written is read back, the key
// as people write colours, and whatever a settings file holds gives a rule
// that is safe to key with.
#include "editor/mask/keysettings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using ModBitmap::Edges;
using ModBitmap::KeyRule;
using ModBitmap::Reach;

namespace {

class KeySettingsTest : public ::testing::Test {
protected:
    QSettings Scratch() { return QSettings(dir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat); }
    QTemporaryDir dir_;
};

TEST_F(KeySettingsTest, WrittenRulesReadBack)
{
    const KeyRule rules[] = {
        KeyRule{},
        KeyRule{ModBitmap::kMagenta, 9, Reach::FromBorder, Edges::Soft, 70},
        KeyRule{0x604020, 255, Reach::Everywhere, Edges::ToKey, 0},
        KeyRule{tk::kBlack, 0, Reach::FromBorder, Edges::Keep, 255},
    };
    for (const KeyRule& r : rules) {
        QSettings s = Scratch();
        KeySettings::Write(s, r);
        EXPECT_EQ(KeySettings::Read(s), r) << ModBitmap::StatusText(r).toStdString();
    }
    QSettings s = Scratch();
    KeySettings::Write(s, rules[2]);
    EXPECT_EQ(s.value("mask/key").toString(), QStringLiteral("#204060")); // red first
}

TEST_F(KeySettingsTest, NothingKeptIsTheDefaultRule)
{
    QSettings s = Scratch();
    EXPECT_EQ(KeySettings::Read(s), KeyRule());
}

TEST_F(KeySettingsTest, StrangeValuesGiveASafeRule)
{
    const struct {
        const char* key;
        QVariant value;
    } odd[] = {{"mask/key", "#12345"}, {"mask/key", "white"},         {"mask/key", "#GG0000"},
               {"mask/tolerance", -3}, {"mask/tolerance", "many"},    {"mask/edgeDistance", 100000},
               {"mask/edges", 7},      {"mask/fromBorder", "perhaps"}};
    for (const auto& o : odd) {
        QSettings s = Scratch();
        s.clear();
        s.setValue(QString::fromLatin1(o.key), o.value);
        const KeyRule r = KeySettings::Read(s);
        EXPECT_EQ(r, r.Held()) << o.key;
        EXPECT_EQ(r.key, tk::kWhite) << o.key;
    }
}

} // namespace
