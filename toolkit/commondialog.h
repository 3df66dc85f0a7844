// SPDX-License-Identifier: MIT
#pragma once
// The file dialogs as the window drives them: properties set before
// ShowOpen, results read afterwards.

#include "toolkit/errors.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tk {

// Raised by ShowOpen when the user cancels and CancelError is set.
class DialogCancelled : public ToolkitError {
public:
    DialogCancelled() : ToolkitError("the dialog was cancelled") {}
};

class CommonDialog {
public:
    static constexpr int cdlOFNFileMustExist = 0x1000;
    static constexpr int cdlOFNHideReadOnly = 0x4;

    explicit CommonDialog(QWidget* owner = nullptr) : owner_(owner) {}

    bool CancelError = false;
    QString DialogTitle;
    QString FileName;
    // "label|pattern|label|pattern..."; "*.*" matches every name, with or
    // without a dot.
    QString Filter;
    int FilterIndex = 1;
    int Flags = 0;
    // Where the dialog starts when FileName names no folder.
    QString InitDir;
    // The words before the filter list in Qt's own dialog; empty for Qt's.
    QString TypeLabel;

    // Shows the dialog modally: the desktop's own where its platform theme
    // offers one, else Qt's. On success FileName holds the full path.
    void ShowOpen();
    // The same for a file to write. FileName, when set, is proposed: its
    // folder is where the dialog starts and its name is filled in. The
    // dialog never asks about replacing a file: the caller decides the
    // final name first and asks then.
    void ShowSave();
    bool IsSave() const { return save_; }
    // The chosen file's name without its folder.
    QString FileTitle() const;

    // Answers ShowOpen in place of the real dialog: a path, or nullopt for
    // Cancel. Tests use it; the program never sets it.
    using Responder = std::function<std::optional<QString>(const CommonDialog&)>;
    static void SetResponder(Responder r);

    // The filters as the Qt dialog takes them, for tests.
    QStringList QtNameFilters() const;

private:
    enum class Purpose { Open, Save };
    void Show(Purpose purpose);

    QWidget* owner_;
    bool save_ = false;
};

} // namespace tk
