#include <shell/viewers/picture_view.h>

#include <shell/viewers/no_viewer_dialog.h>

#include <platform/core/exceptions.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class PictureViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A picture made by ImageMagick in format, under a name that does not tell the format.
    QString Picture(const QString &format, int width, int height)
    {
        const QString made = m_dir.filePath(u"made.%1"_s.arg(format));
        EXPECT_EQ(QProcess::execute(u"convert"_s,
                                    {u"-size"_s, u"%1x%2"_s.arg(width).arg(height),
                                     u"xc:navy"_s, made}),
                  0);
        const QString hidden = m_dir.filePath(u"scan-%1.dat"_s.arg(format));
        QFile::remove(hidden);
        EXPECT_TRUE(QFile::rename(made, hidden));
        return hidden;
    }

    QTemporaryDir m_dir;
};

TEST_F(PictureViewTest, PicturesLoadByContentAndAnUnknownFileWarns)
{
    for (const QString &format : {u"png"_s, u"tiff"_s, u"bmp"_s, u"jpg"_s}) {
        SCOPED_TRACE(format.toStdString());
        TPictureViewFrame frame;
        frame.LoadFile(Picture(format, 300, 200));
        EXPECT_EQ(frame.Picture().size(), QSize(300, 200));
        EXPECT_EQ(frame.Zoom(), 100);
    }
    test::ScopedScriptedMessages messages;
    const QString text = m_dir.filePath(u"note.jpg"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    TPictureViewFrame frame;
    EXPECT_THROW(frame.LoadFile(text), EFileError);
    EXPECT_EQ(messages->Shown(),
              QStringList{u"Не удалось определить формат графического файла."_s});
}

// A picture too big to hold (30,000 by 30,000 points: 3.4 GB in memory) is said once, with its
// size, and not as a file of no known format. Its header is all it needs.
TEST_F(PictureViewTest, APictureTooBigToShowIsSaidOnceWithItsSize)
{
    const QString big = m_dir.filePath(u"scan.dat"_s);
    EXPECT_EQ(QProcess::execute(
                  u"/usr/bin/python3"_s,
                  {u"-c"_s,
                   u"import struct, sys, zlib\n"
                   "def chunk(kind, data):\n"
                   "    return (struct.pack('>I', len(data)) + kind + data +\n"
                   "            struct.pack('>I', zlib.crc32(kind + data)))\n"
                   "ihdr = struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0)\n"
                   "idat = zlib.compress(b'\\0' * 90001)\n"
                   "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', ihdr) +\n"
                   "    chunk(b'IDAT', idat) + chunk(b'IEND', b''))\n"_s,
                   big}),
              0);
    test::ScopedScriptedMessages messages;
    TPictureViewFrame frame;
    try {
        frame.LoadFile(big);
        ADD_FAILURE() << "the picture was loaded";
    } catch (const EPictureTooLarge &error) {
        EXPECT_FALSE(error.Message().isEmpty());
        EXPECT_EQ(error.Message(),
                  u"Изображение «scan.dat» слишком велико для просмотра: 30000 × 30000 точек, в "
                  u"памяти 3433 МБ при допустимых %1 МБ."_s.arg(QImageReader::allocationLimit()));
    }
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u" | "_s).toStdString();
    EXPECT_TRUE(frame.Picture().isNull());

    // Opened as the program opens it: the box under the file's name, which offers the file for
    // saving and to the desktop, and no other box.
    QString text;
    test::WhenModalShown([&text](QDialog *dialog) {
        auto *box = qobject_cast<TfrmNoViewer *>(dialog);
        ASSERT_NE(box, nullptr);
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->resize(box->sizeHint().expandedTo(box->size()));
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().SaveWithTitleBar(*box, u"picture_too_large"_s)));
        EXPECT_TRUE(box->findChild<QPushButton *>(u"btnSave"_s)->isVisible());
        EXPECT_TRUE(box->findChild<QPushButton *>(u"btnOpen"_s)->isVisible());
        box->reject();
    });
    ShowGraphicDocument(big);
    EXPECT_EQ(text,
              u"Программа не может показать файл «scan.dat».\nИзображение слишком велико "
              u"для просмотра: 30000 × 30000 точек, в памяти 3433 МБ при допустимых %1 МБ."
              u"\nФайл можно сохранить на диске или открыть в приложении рабочего стола."_s.arg(
                  QImageReader::allocationLimit()));
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u" | "_s).toStdString();
}

TEST_F(PictureViewTest, ZoomClampsReadsTypedTextsAndFits)
{
    TShowGraphicDocForm form;
    form.resize(900, 640);
    form.LoadFile(Picture(u"png"_s, 2000, 1000));
    form.show();
    TPictureViewFrame &frame = form.Frame();
    frame.SetZoom(-20);
    EXPECT_EQ(frame.Zoom(), 0);
    form.ApplyZoomText(u" 150 %"_s);
    EXPECT_EQ(frame.Zoom(), 150);
    EXPECT_EQ(frame.ShownSize(), QSize(3000, 1500));
    EXPECT_THROW(form.ApplyZoomText(u"много"_s), EConvertError);

    const QSize view = frame.viewport()->size();
    frame.SetZoom(100);
    frame.ZoomToWidth();
    EXPECT_EQ(frame.ShownSize().width(), view.width());
    frame.SetZoom(100);
    frame.ZoomToHeight();
    EXPECT_EQ(frame.ShownSize().height(), view.height());
    // Wider than high in a view that is less so: the width decides, and all of it shows.
    frame.SetZoom(100);
    frame.ZoomToFit();
    EXPECT_LE(frame.ShownSize().width(), view.width());
    EXPECT_LE(frame.ShownSize().height(), view.height());
    EXPECT_GE(frame.ShownSize().width(), view.width() - 1);
    test::TShotFolder shots;
    shots.Save(form, u"picture_view"_s);

    TPictureViewFrame small;
    small.resize(800, 600);
    small.LoadFile(Picture(u"png"_s, 100, 50));
    small.ZoomToFit();
    small.ZoomToWidth();
    EXPECT_EQ(small.Zoom(), 100) << "a picture that fits keeps its size";
}

// The box of "Масштаб: " offers its presets and takes a typed zoom: Enter applies what is typed,
// as typed, and the list stays as it was; a chosen preset is applied as well. The toolbar's hints are
// the window's own.
TEST_F(PictureViewTest, ATypedZoomIsAppliedAndThePresetsStay)
{
    TShowGraphicDocForm form;
    form.resize(1280, 800);
    form.LoadFile(Picture(u"png"_s, 2000, 1000));
    form.show();
    auto &zoom = *form.findChild<QComboBox *>(u"ZoomComboBox"_s);
    QStringList presets;
    for (int i = 0; i < zoom.count(); ++i)
        presets.append(zoom.itemText(i));
    EXPECT_EQ(presets, (QStringList{u"25%"_s, u"50%"_s, u"75%"_s, u"100%"_s, u"125%"_s, u"150%"_s,
                                    u"200%"_s, u"250%"_s, u"300%"_s, u"350%"_s, u"400%"_s}));
    // The keys go where a real key press goes: to the widget that has the focus, the box.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    zoom.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &zoom);
    // "40" begins the preset "400%": taken as typed, never completed to it.
    for (const QString &typed : {u"130"_s, u" 60 %"_s, u"40"_s, u"150%"_s}) {
        SCOPED_TRACE(typed.toStdString());
        zoom.lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QString number = typed;
        number.remove(u' ').remove(u'%');
        EXPECT_EQ(form.Frame().Zoom(), number.toDouble());
        EXPECT_EQ(zoom.currentText(), number + u'%');
        QStringList now;
        for (int i = 0; i < zoom.count(); ++i)
            now.append(zoom.itemText(i));
        EXPECT_EQ(now, presets) << "a typed zoom is not added to the list";
    }
    Q_EMIT zoom.textActivated(u"25%"_s); // a preset chosen in the list
    EXPECT_EQ(form.Frame().Zoom(), 25);
    EXPECT_EQ(zoom.currentText(), u"25%"_s);
    // The picture (one bit a point, its one colour navy) shows in its colour when scaled.
    const QImage shown = form.findChild<QLabel *>(u"Img"_s)->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(500, 250));
    for (const QPoint point : {QPoint(0, 0), QPoint(250, 125), QPoint(499, 249)})
        EXPECT_EQ(shown.pixelColor(point), QColor(0, 0, 128)) << point.x() << "," << point.y();

    EXPECT_EQ(form.findChild<QToolButton *>(u"CloseBtn"_s)->toolTip(),
              u"Закрыть окно просмотра отчета"_s);
    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(form, u"picture_view_1280"_s)));
}

TEST_F(PictureViewTest, AWidePicturePrintsLandscapeWithItsProportions)
{
    TPictureViewFrame frame;
    frame.LoadFile(Picture(u"png"_s, 2000, 1000));
    const QString pdf = m_dir.filePath(u"picture.pdf"_s);
    {
        QPdfWriter writer(pdf);
        writer.setResolution(150);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        frame.PrintPicture(writer);
    }
    EXPECT_TRUE(PdfIsLandscape(pdf));
    const QString prefix = m_dir.filePath(u"page"_s);
    ASSERT_EQ(QProcess::execute(u"pdftoppm"_s, {u"-r"_s, u"30"_s, u"-png"_s, u"-singlefile"_s,
                                                pdf, prefix}),
              0);
    const QImage page(prefix + u".png"_s);
    ASSERT_FALSE(page.isNull());
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y).lightness() < 250)
                drawn |= QRect(x, y, 1, 1);
    ASSERT_TRUE(drawn.isValid());
    EXPECT_NEAR(double(drawn.width()) / drawn.height(), 2.0, 0.1);
}

} // namespace tarn
