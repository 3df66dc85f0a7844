// SPDX-License-Identifier: MIT
#include "editor/panels/designedpanels.h"

#include "editor/panels/panelset.h"
#include "toolkit/color.h"
#include "toolkit/picturebox.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cmath>

using namespace tk;

namespace {

constexpr int Px(int twips)
{
    return twips / kTwipsPerPixel;
}

constexpr int kClientWidthTwips = 11655;
constexpr int kClientHeightTwips = 7875;

struct PanelSpec {
    const char* name;
    int left, top, width, height; // twips
    Color back, fore;
    bool autoRedraw, autoSize;
};

struct LabelSpec {
    const char* name;
    const char* caption;
    int left, top, width, height; // twips
};

constexpr LabelSpec kLabels[] = {
    {"Label8", "Picture1", 90, 450, 780, 240},         {"Label1", "Picture2", 180, 3150, 705, 255},
    {"Label7", "Picture1Copy", 135, 5760, 1050, 240},  {"Label2", "PicImage", 5175, 540, 1140, 240},
    {"Label3", "PicMask", 8820, 0, 870, 240},          {"Label4", "PicScaleImage", 5130, 3825, 1095, 240},
    {"Label5", "PicScaleMask", 8865, 3195, 1095, 240}, {"Label6", "PicDatei", 8955, 5985, 915, 195},
    {"Label9", "Thumbnail", 3600, 765, 825, 195},
};

// The relative luminance and contrast of the accessibility guidelines.
double Luminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `text` where it reads well on `back` (the guidelines' 4.5:1 for body
// text), else black or white, whichever contrasts more.
QColor ReadableOn(const QColor& back, const QColor& text)
{
    if (Contrast(text, back) >= 4.5)
        return text;
    const QColor black(Qt::black), white(Qt::white);
    return Contrast(black, back) >= Contrast(white, back) ? black : white;
}

} // namespace

QSize DesignedClientSize()
{
    return QSize(Px(kClientWidthTwips), Px(kClientHeightTwips));
}

void CreateLabels(QWidget* client)
{
    for (const LabelSpec& l : kLabels) {
        auto* label = new QLabel(QString::fromLatin1(l.caption), client);
        label->setObjectName(QString::fromLatin1(l.name));
        label->setGeometry(Px(l.left), Px(l.top), Px(l.width), Px(l.height));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The captions must fit their designed widths; take the largest font
    // size at which all of them do, whatever font the desktop uses.
    QFont font = client->font();
    for (int px = 12; px >= 8; --px) {
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        bool fits = true;
        for (const LabelSpec& l : kLabels)
            fits = fits && fm.horizontalAdvance(QString::fromLatin1(l.caption)) <= Px(l.width) &&
                   fm.height() <= Px(l.height);
        if (fits)
            break;
    }
    for (QLabel* label : client->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->setFont(font);

    auto* label1 = client->findChild<QLabel*>(QStringLiteral("Label1"));
    label1->setAutoFillBackground(true);
    QPalette pal = label1->palette();
    const QColor grey(0xC0, 0xC0, 0xC0);
    pal.setColor(QPalette::Window, grey);
    // The background is fixed, the text colour comes from the theme: a dark
    // theme's light text would vanish on the grey.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::WindowText, ReadableOn(grey, pal.color(group, QPalette::WindowText)));
    label1->setPalette(pal);
}

void CreatePanels(QWidget* client, PanelSet& panels)
{
    auto make = [&](tk::Panel*& slot, const PanelSpec& p, QWidget* parent, QPoint origin) {
        auto* box = new PictureBox(parent, p.back, p.fore);
        box->setObjectName(QString::fromLatin1(p.name));
        box->move(origin + QPoint(Px(p.left), Px(p.top)));
        slot = box;
        slot->SetWidth(Px(p.width));
        slot->SetHeight(Px(p.height));
        slot->SetAutoRedraw(p.autoRedraw);
        slot->SetAutoSize(p.autoSize);
    };
    // Created bottom to top: the composite and the loaded file sit below the
    // visible area, and the working picture stays above everything else.
    make(panels.Picture1Copy, {"Picture1Copy", 0, 5985, 2610, 2325, kWhite, kBlack, true, true}, client, {});
    make(panels.PicDatei, {"PicDatei", 8955, 6210, 1995, 1770, kSysWindowBackground, kSysWindowText, false, true},
         client, {});
    // The inverse mask must be white and black whatever the palette: the
    // cut-out image is the picture ANDed with it.
    make(panels.PicDummy, {"PicDummy", 5130, 7650, 645, 465, kWhite, kBlack, false, false}, client, {});
    panels.PicDummy->Widget()->setVisible(false);
    make(panels.PicScaleMask, {"PicScaleMask", 8865, 3420, 1920, 1830, kWhite, kBlack, false, true}, client, {});
    make(panels.PicScaleImage, {"PicScaleImage", 5085, 4095, 2235, 2145, kBlack, kBlack, true, true}, client, {});
    make(panels.PicMask, {"PicMask", 8775, 225, 1965, 2010, kWhite, kBlack, false, true}, client, {});
    make(panels.PicImage, {"PicImage", 5130, 855, 2190, 2055, kBlack, kBlack, true, true}, client, {});
    make(panels.Picture2, {"Picture2", 45, 3375, 2580, 2175, kSysWindowBackground, kSysWindowText, true, true},
         client, {});

    panels.Picture3 = new QFrame(client);
    panels.Picture3->setObjectName(QStringLiteral("Picture3"));
    panels.Picture3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels.Picture3->setLineWidth(2);
    panels.Picture3->setGeometry(Px(3600), Px(0), Px(735), Px(735));
    // Children of a bordered container are placed inside its border.
    const QPoint inside(panels.Picture3->frameWidth(), panels.Picture3->frameWidth());
    make(panels.PicIcon, {"PicIcon", 90, 90, 480, 480, kSysButtonFace, kSysButtonText, true, false},
         panels.Picture3, inside);

    make(panels.Picture1, {"Picture1", 45, 720, 2565, 2205, kWhite, kBlack, false, true}, client, {});
    panels.Picture1->SetMousePointer(tk::MousePointer::Custom);
}

std::vector<std::pair<QWidget*, QLabel*>> LabelledPanels(QWidget* client, const PanelSet& p)
{
    auto label = [&](const char* name) { return client->findChild<QLabel*>(QString::fromLatin1(name)); };
    return {{p.Picture1->Widget(), label("Label8")},
            {p.PicMask->Widget(), label("Label3")},
            {p.PicImage->Widget(), label("Label2")},
            {p.Picture1Copy->Widget(), label("Label7")},
            {p.Picture2->Widget(), label("Label1")},
            {p.PicScaleImage->Widget(), label("Label4")},
            {p.PicScaleMask->Widget(), label("Label5")},
            {p.PicDatei->Widget(), label("Label6")},
            {p.Picture3, label("Label9")}};
}
