#include "window/Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <algorithm>

#include "core/search/random_source.h"
#include "core/search/square_finder.h"
#include "core/search/square_placer.h"
#include "formats/built_in_picture.h"
#include "window/black_below_command.h"
#include "window/exact_squares_choice.h"
#include "window/folder_walk.h"
#include "window/view/image_view.h"
#include "window/lists_shown.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"
#include "window/lists/memo_accessible.h"
#include "window/near_black_hint.h"
#include "window/view/pan_by_drag.h"
#include "window/view/picture_area.h"
#include "window/picture_commands.h"
#include "window/search_figures.h"
#include "window/search_title.h"
#include "window/selection_outlines.h"
#include "window/work/square_jobs.h"
#include "window/window_keys.h"
#include "window/zoom_commands.h"
#include "window/view/zoom_readout.h"

namespace {

// The buttons and lists need this much of the client area, however small the picture.
constexpr QSize kControlsExtent(857, 143);

// The lists' background: red 192, green 220, blue 192.
const QColor kMoneyGreen(192, 220, 192);

TMemo* MakeMemo(QWidget* parent, const QString& header, const QRect& geometry) {
    auto* memo = new TMemo(header, parent);
    InstallMemoAccessibility(memo);
    memo->setGeometry(geometry);
    memo->setAccessibleName(header);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, kMoneyGreen);
    memo->setPalette(palette);
    return memo;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    button->setAccessibleName(caption);
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Form1");
    move(182, 98);
    resize(1071, 646);  // the picture's bottom edge meets the window's
    setFont(QFont("MS Sans Serif", 8));  // Qt substitutes a like font where that one is missing
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    BuildControls();
    FormCreate();
}

TForm1::~TForm1() {
    // Work still running reads the picture and lists: it stops before they go.
    delete Work;
    Work = nullptr;
    // The children are deleted after this, by QWidget, and focus moves as
    // they go: nothing may call back into this object by then.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    for (TMemo* memo : {Memo1, Memo2}) memo->disconnect(this);
    outlines_->Follow(nullptr);  // no slice may read a list being taken down
}

void TForm1::BuildControls() {
    // Created in this order, later siblings stack above earlier ones: the
    // lists cover the top of the picture.
    Image1 = new TImageView(BuiltInPicture(), this);
    Image1->setAccessibleName("picture");
    Button1 = MakeButton(this, "random create black point", QRect(12, 6, 159, 25));
    Button2 = MakeButton(this, "find black point", QRect(194, 6, 205, 25));
    Memo1 = MakeMemo(this, "create position", QRect(428, 8, 185, 125));
    Memo2 = MakeMemo(this, "find position", QRect(634, 8, 213, 123));
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Memo1);
    setTabOrder(Memo1, Memo2);
    PictureArea = new TPictureArea(Image1, this);
    Work = new TLongWork(this);
    Pictures = new TPictureCommands(Image1, Work, this);
    Walk = new TFolderWalk(Pictures, Work, PictureArea, this);
    BlackBelow = new TBlackBelowCommand(Image1, Pictures, Work, this);
    Exact = new TExactSquaresChoice(Image1);
    Lists = new TListsShown({Memo1, Memo2}, Image1, this);
    Zoom = new TZoomCommands(PictureArea, this);
    Pan = new TPanByDrag(PictureArea);
    ZoomLevel = new TZoomReadout(PictureArea, this);
    NearBlack = new TNearBlackHint(Pictures, PictureArea, this);
    Keys = new TWindowKeys(this);
    connect(Work, &TLongWork::busyChanged, this, &TForm1::SetBusy);
    connect(Pictures, &TPictureCommands::pictureShown, this, [this](const QString& title) {
        pictureTitle_ = Pictures->ShowsBuiltIn() ? QString() : title;
    });
    connect(Pictures, &TPictureCommands::pictureShown, this, &TForm1::FitOpenedPicture);
    connect(Pictures, &TPictureCommands::pictureShown, this, &TForm1::StartListsAfresh);

    createList_ = std::make_unique<TMemoPositionList>(Memo1);
    findList_ = std::make_unique<TMemoPositionList>(Memo2);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    // A square's outline follows the text cursor of the list that has the focus.
    outlines_ = new TSelectionOutlines(Image1, this);
    for (TMemo* memo : {Memo1, Memo2}) {
        connect(memo, &TMemo::cursorPositionChanged, this, &TForm1::ShowOutlines);
        connect(memo, &TMemo::selectionChanged, this, &TForm1::ShowOutlines);
        connect(memo, &TMemo::textChanged, this, &TForm1::ShowOutlines);
    }
    connect(qApp, &QApplication::focusChanged, this, &TForm1::ShowOutlines);
}

void TForm1::ShowOutlines() {
    const TMemo* focused = Memo1->hasFocus() ? Memo1 : Memo2->hasFocus() ? Memo2 : nullptr;
    outlines_->Follow(focused);
    if (!focused) return;
    // The square on the cursor's own line comes into view.
    const std::optional<TCorner> corner = ParsePosition(focused->Lines().Line(focused->Position().line).toStdString());
    if (corner) PictureArea->ScrollToOutline(*corner);
}

void TForm1::Button1Click() {
    if (Work->Busy()) return;
    PlaceRandomSquare(Image1->Picture(), *createList_, *generator_);
    createList_->Flush();
}

void TForm1::FormCreate() { generator_ = MakeGenerator(std::nullopt); }

void TForm1::Button2Click() {
    if (Work->Busy()) return;
    Work->Start(
        tr("Searching for black squares…"),
        SearchJob(Image1->Picture(), *findList_, Memo2,
                  [this](const std::string& elapsed, const TScanStats& stats) {
                      setWindowTitle(SearchTitle(pictureTitle_, stats.added, QString::fromStdString(elapsed)));
                      const QString details = DescribeSearch(stats);
                      Button2->setToolTip(details);
                      Button2->setAccessibleDescription(details);
                      // Nothing found on this picture, now or before: its lists started afresh with it.
                      if (!pictureTitle_.isEmpty() && stats.added == 0 && findList_->Count() == 1)
                          NearBlack->SearchFoundNone(Image1->Picture());
                  },
                  Exact->Chosen()),
        {});
}

void TForm1::PlaceSquares(int n) {
    if (n <= 0 || Work->Busy()) return;
    Work->Start(tr("Placing squares…"),
                PlacingJob(Image1->Picture().Width(), Image1->Picture().Height(), n, generator_,
                           [this](const std::vector<TCorner>& corners) {
                               for (const TCorner& c : corners) {
                                   PaintSquare(Image1->Picture(), c);
                                   createList_->Append(FormatPosition(c.x, c.y));
                               }
                               createList_->Flush();
                           }),
                [this](const QString& reason) {  // too many to hold in memory
                    auto* box = new QMessageBox(QMessageBox::Warning, tr("Cannot place the squares"), reason,
                                                QMessageBox::Ok, this);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->open();
                });
}

void TForm1::UseGenerator(std::unique_ptr<TRandomSource> generator) { generator_ = std::move(generator); }

void TForm1::SetBusy(bool busy) {
    if (busy) focusBeforeWork_ = QApplication::focusWidget();
    for (QPushButton* button : {Button1, Button2}) button->setEnabled(!busy);
    // Read-only, the lists still show their cursor, and the outlines follow it.
    for (TMemo* memo : {Memo1, Memo2}) memo->setReadOnly(busy);
    if (!busy && focusBeforeWork_ && isAncestorOf(focusBeforeWork_) && focusBeforeWork_->isEnabled())
        focusBeforeWork_->setFocus();
}

void TForm1::StartListsAfresh() {
    // Lines appended and not yet shown belong to the lines replaced.
    createList_->Flush();
    findList_->Flush();
    for (TMemo* memo : {Memo1, Memo2}) memo->StartAfresh();
}

void TForm1::ShowPicture(TPixelSurface picture, const QString& title) {
    Image1->SetPicture(std::move(picture));
    pictureTitle_.clear();  // not a picture opened: a search titles it with its time alone
    FitToPicture(title);
}

void TForm1::FitOpenedPicture(const QString& title) {
    FitToPicture(title);
    const QRect room = PictureArea->Room();
    if (Image1->width() > room.width() || Image1->height() > room.height()) PictureArea->FitCentred();
}

void TForm1::FitToPicture(const QString& title) {
    setWindowTitle(title);
    PictureArea->PlaceAtCorner();
    const QSize wanted = PictureArea->Extent().expandedTo(kControlsExtent);
    // What the screen leaves for the client area, less the window's frame.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = screen()->availableGeometry().size() - frame;
    const QSize client = wanted.boundedTo(room).expandedTo(kControlsExtent);

    resize(client);
    PictureArea->Arrange();
    // Where the larger window would cross the screen's edge, it moves back in.
    const QRect available = screen()->availableGeometry();
    const QSize outer = client + frame;
    const QPoint at = pos();
    const QPoint inside(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())),
                        std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
    if (inside != at) move(inside);
}
