/*
 * Draws synthetic and decoded pictures through the OpenGL view and the painter view, reads the
 * drawn pixels back and compares them with computed colours. Tests take a picture from yuvPicture
 * or from a clip opened by MediaInput, hand it to a view, grab an image, and sample it at
 * positions worked out from the centring of the picture. Rows from the _data methods feed the test
 * of the same name. The stored "disable-shader" value is state shared across tests: it picks the
 * drawing path, so a test that depends on a path sets it before making its view, and tests that
 * change it for a while put true back.
 */
#include "media/fielddominance.h"
#include "player/glplayer.h"
#include "player/mediainput.h"
#include "support/windowwait.h"
#include "player/simpleplayer.h"
#include "util/settings.h"

#include "player_testsupport.h"
#include "support/xvfbdisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace PlayerTestSupport;

namespace {

// SMPTE-like bars at studio levels: white, yellow, cyan, green, magenta, red, blue, black.
const QVector<QVector<int>> Bars601 = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                       {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

// Text for failure messages. Alpha is left out, so two colours that differ only there read the
// same.
QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// Qt Test runs the private slots as tests, while renderGl sits in the plain private section so
// that it is not run as one. Q_OBJECT in a source file is also why the generated .moc is included
// at the end.
class TestPictureViews : public QObject
{
    Q_OBJECT

private:
    // Draws one picture in a view of its own, so no texture or setting read by an earlier view
    // carries over. Returns a null image when the window is not exposed; QVERIFY cannot be used
    // here because it returns without a value, so callers check the result instead.
    QImage renderGl(const Media::Picture &picture, const QSize &widget)
    {
        GLPlayer view;
        // An invalid colour means no border. A border would also shrink the picture: the framed
        // row of glSamplesAtTheDisplaySize gets 956 x 536 out of a 960 x 540 view.
        view.setBorderColor(QColor());
        view.resize(widget);
        view.setPicture(picture);
        view.show();
        if (!TestSupport::exposed(&view))
            return QImage();
        return view.grabFramebuffer();
    }

private slots:
    // Qt Test calls this once before the first test. It gives the tests that never touch the
    // setting a known starting value instead of whatever was stored before.
    void initTestCase()
    {
        // The stored "disable-shader" true means "use the shader".
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
    }

    // Each size runs with the shader on and off, so both drawing paths answer to the same expected
    // colours. The odd width of 203 does not divide by eight: its bars are 25 or 26 columns wide.
    void glBarsMatchTheFormula_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("shader");
        QTest::addColumn<int>("matrix");
        QTest::newRow("sd-shader") << 720 << 288 << true << int(Media::YcbcrMatrix::Bt601);
        QTest::newRow("hd-shader") << 1920 << 1080 << true << int(Media::YcbcrMatrix::Bt709);
        QTest::newRow("odd-width-shader") << 203 << 101 << true << int(Media::YcbcrMatrix::Bt601);
        QTest::newRow("sd-no-shader") << 720 << 288 << false << int(Media::YcbcrMatrix::Bt601);
        QTest::newRow("hd-no-shader") << 1920 << 1080 << false << int(Media::YcbcrMatrix::Bt709);
        QTest::newRow("odd-width-no-shader") << 203 << 101 << false << int(Media::YcbcrMatrix::Bt601);
    }

    void glBarsMatchTheFormula()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, shader);
        QFETCH(int, matrix);
        // Stored before renderGl builds its view, so that the view is made under this row's value.
        Settings::instance()->setValue(Settings::Key("disable-shader"), shader);
        const int bars = Bars601.size();
        // Column x belongs to bar x * 8 / width in whole numbers. At width 720, columns 0 to 89
        // give bar 0 and column 719 gives 5752 / 720 = 7, so the index stays inside Bars601.
        const Media::OwnedPicture owned =
            yuvPicture(width, height, [&](int x, int) { return Bars601[x * bars / width]; });
        // The picture picks its matrix itself. Checking that first separates a wrong choice of
        // matrix from wrong arithmetic in the view.
        QCOMPARE(int(owned.picture().ycbcrMatrix()), matrix);
        // The view is as large as the picture shows, so each bar is many pixels wide.
        const QImage shot = renderGl(owned.picture(), QSize(width, qMin(height, 600)));
        QVERIFY(!shot.isNull());
        // The view is at most 600 lines high, so the 1080-line rows are scaled by height: 1920 *
        // 600 / 1080 = 1066 columns by 600 lines. Smaller pictures are shown at their own size.
        const QSize shown = height >= 600 ? QSize(width * 600 / height, 600) : QSize(width, height);
        // The picture is centred in the view. For the 1920 x 1080 rows left is (1920 - 1066) / 2 =
        // 427 and top is 0.
        const int left = (shot.width() - shown.width()) / 2, top = (shot.height() - shown.height()) / 2;
        for (int bar = 0; bar < bars; ++bar) {
            // The middle of each bar, far from the edges where scaling mixes neighbours. With 1066
            // columns shown, bar 0 is read at 427 + 1066 / 16 = 493 and bar 7 at 427 + 15 * 1066 /
            // 16 = 1426.
            const int x = left + (2 * bar + 1) * shown.width() / (2 * bars);
            const QColor got = shot.pixelColor(x, top + shown.height() / 2);
            const QColor want = expectedRgb(Bars601[bar], Media::YcbcrMatrix(matrix));
            QVERIFY2(near(got, want, 2), qPrintable(QStringLiteral("bar %1: got %2, want %3")
                                                        .arg(bar)
                                                        .arg(describe(got), describe(want))));
        }
    }

    // The two orange rows share one YCbCr triple but differ in size. By the usual studio-range
    // formulas it gives about green 132, blue 19 under Bt601 and green 137, blue 12 under Bt709,
    // so the wrong matrix misses by more than the tolerance of 2. The 65 x 47 and 1281 x 721 rows
    // add odd dimensions.
    void glSolidColoursBothMatrices_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::newRow("sd-black") << 64 << 48 << 16 << 128 << 128;
        QTest::newRow("sd-white") << 64 << 48 << 235 << 128 << 128;
        QTest::newRow("sd-orange") << 65 << 47 << 150 << 60 << 190;
        QTest::newRow("hd-orange") << 1280 << 720 << 150 << 60 << 190;
        QTest::newRow("hd-teal") << 1281 << 721 << 120 << 160 << 90;
    }

    void glSolidColoursBothMatrices()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
        const QVector<int> yuv{y, u, v};
        const Media::OwnedPicture owned = yuvPicture(width, height, [&](int, int) { return yuv; });
        // The view is capped at 400 x 300, so the HD rows are drawn scaled down. A single colour
        // does not change under scaling, and the middle pixel is enough to judge it.
        const QImage shot = renderGl(owned.picture(), QSize(qMin(width, 400), qMin(height, 300)));
        QVERIFY(!shot.isNull());
        const QColor got = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        // The matrix is taken from the picture rather than from the row, so this test checks the
        // drawing against the picture's own matrix and not which matrix the size selects.
        const QColor want = expectedRgb(yuv, owned.picture().ycbcrMatrix());
        QVERIFY2(near(got, want, 2), qPrintable(describe(got) + QStringLiteral(" != ") + describe(want)));
    }

    // The yuvj formats are FFmpeg's full-range ones. Both chroma layouts run on both drawing
    // paths, since the range has to be respected in each.
    void glShowsMotionJpegLevels_data()
    {
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<bool>("shader");
        QTest::newRow("4:2:0, shader") << "yuvj420p" << true;
        QTest::newRow("4:2:2, shader") << "yuvj422p" << true;
        QTest::newRow("4:2:0, no shader") << "yuvj420p" << false;
        QTest::newRow("4:2:2, no shader") << "yuvj422p" << false;
    }

    void glShowsMotionJpegLevels()
    {
        // A full-range file's picture as decoded for playing: its black,
        // greys and white come out of the view at their own levels.
        QFETCH(QString, pixelFormat);
        QFETCH(bool, shader);
        registerFormats();
        Settings::instance()->setValue(Settings::Key("disable-shader"), shader);
        QTemporaryDir dir;
        // The pixel format also names the file. An empty path reports that the clip could not be
        // made, which the next line turns into a failure before anything tries to open it.
        const QString path = makeMotionJpegBands(dir.path(), pixelFormat + QStringLiteral(".avi"), pixelFormat);
        QVERIFY(!path.isEmpty());
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QVERIFY(input->setPosition(1));
        const Media::Frame frame = input->getFrame();
        QVERIFY(!frame.isNull());
        const QImage shot = renderGl(frame.picture(), QSize(64, 48));
        QVERIFY(!shot.isNull());
        // Both terms are 0 when the grabbed image is exactly 64 x 48. The subtraction keeps the
        // samples on the picture if the window comes out larger than asked.
        const int left = (shot.width() - 64) / 2, top = (shot.height() - 48) / 2;
        for (int band = 0; band < 4; ++band) {
            // Each of the four bands is 16 columns wide, so the samples fall in their middles at
            // columns 8, 24, 40 and 56, halfway down the 48 lines.
            const QColor got = shot.pixelColor(left + 16 * band + 8, top + 24);
            const int level = motionJpegBandLevels[band];
            // A view that stretched these levels as if they were studio range would turn a grey of
            // 64 into about 1.164 * (64 - 16) = 56, well past the tolerance of 4.
            QVERIFY2(near(got, QColor(level, level, level), 4),
                     qPrintable(QStringLiteral("band %1: got %2, want %3").arg(band).arg(describe(got)).arg(level)));
        }
    }

    // Pins the sense of the setting, which runs against its name: false gives a view without the
    // shader, true one with it. A separate view is made for each value, and usesShader is asked
    // after a grab has made the view paint.
    void glShaderSettingIsReadAsStored()
    {
        Settings::instance()->setValue(Settings::Key("disable-shader"), false);
        {
            GLPlayer view;
            view.resize(32, 32);
            view.show();
            QVERIFY(TestSupport::exposed(&view));
            view.grabFramebuffer();
            QVERIFY(!view.usesShader());
        }
        // The second half also leaves the setting at true, as initTestCase had it.
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
        GLPlayer view;
        view.resize(32, 32);
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        view.grabFramebuffer();
        QVERIFY(view.usesShader());
    }

    // The rows fix an order of precedence. No shader support always gives false; otherwise a
    // stored value decides; with nothing stored, which an invalid QVariant stands for, the
    // renderer's name decides.
    void glShaderChoice_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("shaders");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("chosen");
        // Without a stored choice a software renderer gets RGB: it would run
        // the shader on the processor for every pixel of every paint.
        const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        const QString nvidia = QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2");
        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        QTest::newRow("hardware") << intel << true << QVariant() << true;
        QTest::newRow("hardware, other vendor") << nvidia << true << QVariant() << true;
        QTest::newRow("llvmpipe") << llvmpipe << true << QVariant() << false;
        QTest::newRow("softpipe") << QStringLiteral("softpipe") << true << QVariant() << false;
        QTest::newRow("swrast") << QStringLiteral("Gallium 0.4 on swrast") << true << QVariant() << false;
        QTest::newRow("classic swrast") << QStringLiteral("Software Rasterizer") << true << QVariant() << false;
        QTest::newRow("hardware without shaders") << intel << false << QVariant() << false;
        // A stored value is the user's choice, on either kind.
        QTest::newRow("llvmpipe, stored use") << llvmpipe << true << QVariant(true) << true;
        // Settings kept in a text format can hand a boolean back as a string, so "true" has to
        // count the same as the real boolean.
        QTest::newRow("llvmpipe, stored use as text") << llvmpipe << true << QVariant(QStringLiteral("true")) << true;
        QTest::newRow("hardware, stored no") << intel << true << QVariant(false) << false;
        // Support outranks the stored wish: a view cannot run a shader its context does not offer.
        QTest::newRow("no shaders, stored use") << intel << false << QVariant(true) << false;
    }

    void glShaderChoice()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, shaders);
        QFETCH(QVariant, stored);
        QFETCH(bool, chosen);
        // A static call that takes its facts as arguments, so renderers that the test machine does
        // not have can be covered without a window or a context.
        QCOMPARE(GLPlayer::shaderChosen(renderer, shaders, stored), chosen);
    }

    void glSoftwareRendererDrawsRgbByDefault()
    {
        // The test display's renderer is Mesa's; with nothing stored the view
        // takes the path its renderer calls for, and shows the same colours.
        QString renderer;
        {
            // A throwaway context, used just to learn the renderer's name. Its block ends before
            // the view is made, so the later call for the current context cannot find this one.
            QOpenGLContext context;
            QOffscreenSurface surface;
            surface.create();
            QVERIFY(context.create() && context.makeCurrent(&surface));
            // glGetString returns unsigned bytes, hence the cast. The text is copied into a
            // QString while the context is still current, because the pointer belongs to the GL.
            renderer = QString::fromLatin1(reinterpret_cast<const char *>(
                context.functions()->glGetString(GL_RENDERER)));
            context.doneCurrent();
        }
        // Set up before the value is removed, so true comes back on every way out, including the
        // early return of a failed check.
        const auto restore = qScopeGuard([] { Settings::instance()->setValue(Settings::Key("disable-shader"), true); });
        // Removing the key is not the same as storing false: the absence of a value is what lets
        // the renderer's name decide.
        Settings::instance()->remove(Settings::Key("disable-shader"));
        const Media::OwnedPicture owned = yuvPicture(1280, 720, [](int, int) { return QVector<int>{145, 54, 34}; });
        GLPlayer view;
        view.setBorderColor(QColor());
        view.resize(640, 360);
        view.setPicture(owned.picture());
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        const QImage shot = view.grabFramebuffer();
        // The first check holds for either kind of renderer. The next one insists on a software
        // renderer, since the texture checks further down describe the RGB path; when it fails it
        // prints the renderer's name.
        QCOMPARE(view.usesShader(), !GLPlayer::isSoftwareRenderer(renderer));
        QVERIFY2(GLPlayer::isSoftwareRenderer(renderer), qPrintable(renderer));
        const QColor want = expectedRgb({145, 54, 34}, owned.picture().ycbcrMatrix());
        QVERIFY2(near(shot.pixelColor(320, 180), want, 2), qPrintable(describe(shot.pixelColor(320, 180))));
        // Its texture is 32-bit BGRA, the layout such a renderer keeps
        // (24-bit RGB it converted texel by texel at every upload), drawn as
        // it is rather than times the white colour.
        QOpenGLContext *context = QOpenGLContext::currentContext();
        // The queries below rely on the view's context still being current after the grab and on
        // its picture texture still being bound to GL_TEXTURE_2D. Painting that unbinds the
        // texture would make them report some other texture.
        QVERIFY(context);
        // glGetTexEnviv belongs to the fixed-function pipeline, which plain QOpenGLFunctions does
        // not offer, so the 2.0 function set is asked for. It is null when the context cannot
        // supply it.
        auto *gl = context->versionFunctions<QOpenGLFunctions_2_0>();
        QVERIFY(gl);
        GLint internal = 0, red = 0, alpha = 0, mode = 0;
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
        gl->glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        QCOMPARE(internal, GLint(GL_RGBA));
        QCOMPARE(red, 8);
        QCOMPARE(alpha, 8);
        QCOMPARE(mode, GLint(GL_REPLACE));
    }

    // The replacement shader paints magenta whatever the texture holds, while the picture is
    // black. Magenta in the middle can therefore come just from the file, and black would mean the
    // built-in shader was used.
    void glShaderFileInWorkingFolderReplacesTheBuiltIn()
    {
        QTemporaryDir dir;
        // The working folder belongs to the whole process, so the old one is kept for putting back
        // after the drawing.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QFile file(dir.filePath(QStringLiteral("FragmentShader.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
        // Closing writes out the buffered text, so the view finds the whole shader when it reads
        // the file.
        file.close();
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
        const Media::OwnedPicture owned = yuvPicture(40, 30, [](int, int) { return QVector<int>{16, 128, 128}; });
        const QImage shot = renderGl(owned.picture(), QSize(40, 30));
        // Put back before the comparison, so that a wrong colour does not leave later tests in the
        // temporary folder. It also means the folder is no longer current when QTemporaryDir
        // deletes it.
        QDir::setCurrent(previous);
        QCOMPARE(shot.pixelColor(20, 15), QColor(255, 0, 255));
    }

    void glBorderIsDrawnInItsColour()
    {
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
        const Media::OwnedPicture owned = yuvPicture(100, 80, [](int, int) { return QVector<int>{16, 128, 128}; });
        GLPlayer view;
        view.setBorderColor(QColor(0, 160, 0));
        view.resize(200, 160);
        view.setPicture(owned.picture());
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        const QImage shot = view.grabFramebuffer();
        // The picture is 100 x 80 in the middle; the border lies one pixel outside.
        QCOMPARE(shot.pixelColor(100, 39), QColor(0, 160, 0));
        QCOMPARE(shot.pixelColor(100, 80), QColor(0, 0, 0));
        QCOMPARE(shot.pixelColor(2, 2), QColor(0, 0, 0));
    }

    // The texture column is the size expected after the first paint, halfTexture the size after
    // the view is halved in both directions.
    void glSamplesAtTheDisplaySize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<bool>("border");
        QTest::addColumn<bool>("scaleToFit");
        QTest::addColumn<QSize>("texture");
        QTest::addColumn<QSize>("halfTexture");
        // In these tables 1 stands for progressive, 3 and 4 for interlaced, and 0 for a scan that
        // is not known.
        QTest::addColumn<int>("dominance");
        // Larger pictures come down to the display rectangle, one field of
        // a tall interlaced one at most; smaller ones keep their size for the
        // filter.
        QTest::newRow("hd in half") << QSize(1920, 1080) << QSize(960, 540) << false << false << QSize(960, 540)
                                    << QSize(480, 270) << 1;
        // The border costs two pixels on each side, a fixed amount that does not scale: 960 x 540
        // becomes 956 x 536, and the halved 480 x 270 becomes 476 x 266.
        QTest::newRow("hd in half, framed") << QSize(1920, 1080) << QSize(960, 540) << true << false
                                            << QSize(956, 536) << QSize(476, 266) << 1;
        QTest::newRow("uhd in half") << QSize(3840, 2160) << QSize(960, 540) << false << false << QSize(960, 540)
                                     << QSize(480, 270) << 1;
        // One field of 576 lines is 288. The halved view is 600 x 350, where the picture is 350 *
        // 720 / 576 = 437 columns wide; its 350 lines are still more than the field has, so the
        // height stays at 288.
        QTest::newRow("sd interlaced in a larger view") << QSize(720, 576) << QSize(1200, 700) << false << false
                                                        << QSize(720, 288) << QSize(437, 288) << 3;
        QTest::newRow("sd of unknown scan in a larger view") << QSize(720, 576) << QSize(1200, 700) << false << false
                                                             << QSize(720, 288) << QSize(437, 288) << 0;
        // The same sizes as the interlaced row, but all 576 lines count. In the halved view the
        // 350 display lines are then the smaller number, which gives 437 x 350.
        QTest::newRow("sd progressive in a larger view") << QSize(720, 576) << QSize(1200, 700) << false << false
                                                         << QSize(720, 576) << QSize(437, 350) << 1;
        QTest::newRow("720p in a larger view") << QSize(1280, 720) << QSize(1600, 900) << false << false
                                               << QSize(1280, 720) << QSize(800, 450) << 1;
        // Scaling up is left to the drawing, so the texture keeps 320 x 240. The halved view is
        // exactly that size, so nothing changes there.
        QTest::newRow("small, scaled up") << QSize(320, 240) << QSize(640, 480) << false << true << QSize(320, 240)
                                          << QSize(320, 240) << 1;
    }

    void glSamplesAtTheDisplaySize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, widget);
        QFETCH(bool, border);
        QFETCH(bool, scaleToFit);
        QFETCH(QSize, texture);
        QFETCH(QSize, halfTexture);
        QFETCH(int, dominance);
        const Media::OwnedPicture owned = yuvPicture(
            picture.width(), picture.height(), [](int, int) { return QVector<int>{145, 54, 34}; }, dominance);
        GLPlayer view;
        view.setBorderColor(border ? QColor(0, 160, 0) : QColor());
        view.setScaleToFit(scaleToFit);
        view.resize(widget);
        view.setPicture(owned.picture());
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        QImage shot = view.grabFramebuffer();
        // textureSize describes the last paint, so each check of it in this test follows a grab.
        QCOMPARE(view.textureSize(), texture);
        const QColor want = expectedRgb({145, 54, 34}, owned.picture().ycbcrMatrix());
        QVERIFY(near(shot.pixelColor(widget.width() / 2, widget.height() / 2), want, 2));
        // A smaller view samples the picture it holds again.
        view.resize(widget / 2);
        // No new picture is set after the resize. The right size and colour here show that the
        // view still holds the full picture and samples from that, not from the texture it had
        // already reduced.
        shot = view.grabFramebuffer();
        QCOMPARE(view.textureSize(), halfTexture);
        QVERIFY(near(shot.pixelColor(widget.width() / 4, widget.height() / 4), want, 2));
        // An empty picture clears the view, and after the next paint no texture size is left.
        view.setPicture(Media::Picture());
        view.grabFramebuffer();
        QVERIFY(view.textureSize().isEmpty());
    }

    void glProgressivePictureKeepsEveryLine_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("dominance");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<int>("grey");
        // Lines of white and black by turns. Drawn smaller, every line of a
        // progressive picture blends to mid grey; one field of an interlaced
        // one (its first lines, all white) is white, as its scan calls for.
        QTest::newRow("720p at 540 lines") << QSize(1280, 720) << 1 << QSize(960, 540) << 128;
        QTest::newRow("1080p at 540 lines") << QSize(1920, 1080) << 1 << QSize(960, 540) << 128;
        QTest::newRow("576p at 432 lines") << QSize(720, 576) << 1 << QSize(540, 432) << 128;
        QTest::newRow("1080i at 540 lines") << QSize(1920, 1080) << 3 << QSize(960, 540) << 255;
        QTest::newRow("576i at 432 lines") << QSize(720, 576) << 3 << QSize(540, 432) << 255;
        QTest::newRow("480i bottom first at 360 lines") << QSize(720, 480) << 4 << QSize(540, 360) << 255;
        QTest::newRow("1080 of unknown scan at 540 lines") << QSize(1920, 1080) << 0 << QSize(960, 540) << 255;
    }

    void glProgressivePictureKeepsEveryLine()
    {
        QFETCH(QSize, picture);
        QFETCH(int, dominance);
        QFETCH(QSize, widget);
        QFETCH(int, grey);
        const Media::OwnedPicture owned = yuvPicture(
            picture.width(), picture.height(),
            [](int, int y) { return QVector<int>{y % 2 == 0 ? 235 : 16, 128, 128}; }, dominance);
        // The loop ends with the setting at false, and a failed check can leave it early. The
        // guard puts true back in both cases.
        const auto restore = qScopeGuard([] { Settings::instance()->setValue(Settings::Key("disable-shader"), true); });
        for (const bool shader : {true, false}) {
            Settings::instance()->setValue(Settings::Key("disable-shader"), shader);
            const QImage shot = renderGl(owned.picture(), widget);
            QVERIFY(!shot.isNull());
            // The mean down the middle column, clear of the edges.
            int sum = 0, count = 0;
            // Single lines can differ, because 720 lines drawn on 540 put 1.33 picture lines into
            // each, so the mean is judged. Four lines at each end are skipped, which leaves 532 of
            // 540.
            for (int y = 4; y < widget.height() - 4; ++y, ++count)
                sum += qGray(shot.pixel(widget.width() / 2, y));
            const int mean = sum / count;
            // The allowance of 8 absorbs uneven blending but keeps the outcomes far apart: about
            // 128 when both kinds of line are used, 255 for the white field and 0 for the black
            // one.
            QVERIFY2(qAbs(mean - grey) <= 8, qPrintable(QStringLiteral("shader %1: mean grey %2, want %3")
                                                           .arg(shader)
                                                           .arg(mean)
                                                           .arg(grey)));
        }
    }

    // Each row's coding list holds FFmpeg output options. A grey of 128 also means that the
    // decoder should report a progressive scan, and 255 that it should not.
    void glScanOfADecodedClipDecidesItsLines_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("coding");
        QTest::addColumn<bool>("unlabelled");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<int>("grey");
        // The same lines of white and black by turns, stored losslessly: the
        // decoder's word on the scan reaches the view, and a clip that gives
        // none (a MOV without its field description, as some capture tools
        // write it) is shown as one field from 480 lines up, as an
        // interlaced one.
        const QStringList x264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"),
                               QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
        // Encodes as interlaced and marks the top field as the first, so the stream itself carries
        // the scan that the decoder reports.
        const QStringList interlaced{QStringLiteral("-flags"), QStringLiteral("+ildct+ilme"),
                                     QStringLiteral("-x264opts"), QStringLiteral("tff=1")};
        const QStringList uyvy{QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                               QStringLiteral("uyvy422"), QStringLiteral("-tag:v"), QStringLiteral("2vuy")};
        const QStringList v210{QStringLiteral("-c:v"), QStringLiteral("v210")};
        QTest::newRow("720p H.264") << QSize(1280, 720) << "lines.mp4" << x264 << false << QSize(960, 540) << 128;
        QTest::newRow("1080i H.264") << QSize(1920, 1080) << "lines-i.mp4" << x264 + interlaced << false
                                     << QSize(960, 540) << 255;
        QTest::newRow("576 lines of 2vuy in MOV, progressive")
            << QSize(720, 576) << "lines-2vuy.mov" << uyvy << false << QSize(540, 432) << 128;
        // Same file name and coding as the row above, but with the field description blanked out
        // afterwards. The expected grey moves from 128 to 255 through that alone.
        QTest::newRow("576 lines of 2vuy in MOV, scan not given")
            << QSize(720, 576) << "lines-2vuy.mov" << uyvy << true << QSize(540, 432) << 255;
        QTest::newRow("1080 lines of v210 in MOV, scan not given")
            << QSize(1920, 1080) << "lines-v210.mov" << v210 << true << QSize(960, 540) << 255;
        QTest::newRow("1080 lines of v210 in MOV, top field first")
            << QSize(1920, 1080) << "lines-v210-i.mov" << v210 + QStringList{"-field_order", "tt"} << false
            << QSize(960, 540) << 255;
    }

    void glScanOfADecodedClipDecidesItsLines()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, file);
        QFETCH(QStringList, coding);
        QFETCH(bool, unlabelled);
        QFETCH(QSize, widget);
        QFETCH(int, grey);
        registerFormats();
        // A new folder for each row. The two rows that use lines-2vuy.mov therefore write separate
        // files, and the altered one cannot be picked up by the other.
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // The source runs 0.2 seconds at 25 frames a second, five frames. mod(Y,2) is 1 on odd
        // lines, which get 16, and 0 on even ones, which get 235, with neutral chroma: the pattern
        // of glProgressivePictureKeepsEveryLine.
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("color=c=black:size=%1x%2:rate=25:duration=0.2,format=yuv420p,"
                                             "geq=lum='if(mod(Y\\,2)\\,16\\,235)':cb=128:cr=128")
                                  .arg(picture.width())
                                  .arg(picture.height())};
        // Added after the input, because FFmpeg applies options to the file that follows them;
        // here that has to be the output.
        arguments += coding;
        QVERIFY(TestSupport::MediaFixtures::makeOnce(path, arguments));
        if (unlabelled) {
            // The sample description's field atom becomes free space.
            QFile clip(path);
            QVERIFY(clip.open(QIODevice::ReadWrite));
            QByteArray bytes = clip.readAll();
            // Finds the first place where the four letters of the atom's type occur. The type
            // follows a size field and so cannot sit at 0; requiring more than 0 also rejects the
            // -1 of a failed search.
            const int at = bytes.indexOf("fiel");
            QVERIFY(at > 0);
            // The new type has the same four letters' length, so the atom sizes and the file
            // offsets stored in the MOV stay true. Readers skip a "free" atom.
            bytes.replace(at, 4, "free");
            // Reading left the position at the end, so it goes back to the start and the same
            // number of bytes is written over the old ones. The QFile closes with this block,
            // before the clip is opened for decoding.
            QVERIFY(clip.seek(0) && clip.write(bytes) == bytes.size());
        }
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QVERIFY(input->setPosition(1));
        const Media::Frame frame = input->getFrame();
        QVERIFY(!frame.isNull());
        // Checked before drawing, so a failure here points to the scan reported with the frame,
        // and one further down to the way the view used it.
        QCOMPARE(Media::isProgressiveDominance(frame.picture().dominance()), grey == 128);
        const QImage shot = renderGl(frame.picture(), widget);
        QVERIFY(!shot.isNull());
        int sum = 0, count = 0;
        for (int y = 4; y < widget.height() - 4; ++y, ++count)
            sum += qGray(shot.pixel(widget.width() / 2, y));
        QVERIFY2(qAbs(sum / count - grey) <= 8, qPrintable(QStringLiteral("mean grey %1").arg(sum / count)));
    }

    // An empty resizedBeforePaint leaves the view alone. In the last two rows the view shrinks
    // between sampling and painting, so the prepared sample no longer has the size the paint
    // needs.
    void glPictureSampledOnAnotherThreadDrawsTheSame_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<bool>("shader");
        QTest::addColumn<bool>("border");
        QTest::addColumn<QSize>("resizedBeforePaint");
        QTest::newRow("hd in a smaller view, shader") << QSize(1920, 1080) << QSize(640, 360) << true << false
                                                      << QSize();
        QTest::newRow("hd framed, rgb") << QSize(1920, 1080) << QSize(640, 360) << false << true << QSize();
        QTest::newRow("sd in a larger view, shader") << QSize(720, 576) << QSize(900, 700) << true << false
                                                     << QSize();
        QTest::newRow("small odd, rgb") << QSize(301, 167) << QSize(200, 151) << false << false << QSize();
        QTest::newRow("view shrunk after sampling") << QSize(1920, 1080) << QSize(640, 360) << true << false
                                                    << QSize(480, 300);
        QTest::newRow("view shrunk after sampling, framed rgb") << QSize(1920, 1080) << QSize(800, 450) << false
                                                                << true << QSize(500, 360);
    }

    void glPictureSampledOnAnotherThreadDrawsTheSame()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, widget);
        QFETCH(bool, shader);
        QFETCH(bool, border);
        QFETCH(QSize, resizedBeforePaint);
        Settings::instance()->setValue(Settings::Key("disable-shader"), shader);
        // The size the view has at its last paint. The reference is drawn directly at this size,
        // which makes the two images comparable in the shrunk rows as well.
        const QSize painted = resizedBeforePaint.isEmpty() ? widget : resizedBeforePaint;
        // Detail in both directions, so that a sampling off by a line or a
        // column, or in the wrong output, shows.
        auto pattern = [](int shift) {
            // The shift is captured by value because the returned function outlives the call that
            // made it. The remainders keep luma within 16 to 235 and chroma within 16 to 239.
            return [shift](int x, int y) {
                return QVector<int>{16 + ((x * 7 + y * 3 + shift) % 220), 16 + ((x * 5 + shift) % 224),
                                    16 + ((y * 11 + shift) % 224)};
            };
        };
        // The shift of 40 makes the two pictures differ, for example 16 against 56 at the top left
        // corner. A view still showing the first picture would not match the reference.
        const Media::OwnedPicture first = yuvPicture(picture.width(), picture.height(), pattern(0));
        const Media::OwnedPicture second = yuvPicture(picture.width(), picture.height(), pattern(40));

        QImage expected;
        {
            // The reference is sampled by its own paint, on the test's thread, which the last
            // check in this block confirms. It is destroyed before the second view is made.
            GLPlayer reference;
            reference.setBorderColor(border ? QColor(0, 160, 0) : QColor());
            reference.resize(painted);
            reference.setPicture(second.picture());
            reference.show();
            QVERIFY(TestSupport::exposed(&reference));
            expected = reference.grabFramebuffer();
            QCOMPARE(reference.textureSampledBy(), QThread::currentThreadId());
        }
        QVERIFY(!expected.isNull());

        GLPlayer view;
        view.setBorderColor(border ? QColor(0, 160, 0) : QColor());
        view.resize(widget);
        // Showing and painting a first picture of the same size is a needed step: until then the
        // presampler has no display geometry to sample for and returns a null sample.
        view.showOwnedPicture(first);
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        QVERIFY(!view.grabFramebuffer().isNull());

        PresampledPicture sampled;
        Qt::HANDLE worker = nullptr;
        const std::shared_ptr<ViewPresampler> presampler = view.presampler();
        // The lambda writes to locals of this test by reference, and they are read straight
        // afterwards, so the helper has to return after the work is done and not merely started.
        runOnAnotherThread([&] {
            worker = QThread::currentThreadId();
            sampled = presampler->sample(second.picture());
        });
        QVERIFY(!sampled.isNull());
        if (!resizedBeforePaint.isEmpty())
            view.resize(resizedBeforePaint);
        // The whole picture goes along with the sample, because a sample of the wrong size is of
        // no use and the paint then has to start from the picture.
        view.showOwnedPicture(second, sampled);
        const QImage shot = view.grabFramebuffer();
        QCOMPARE(shot.size(), expected.size());
        // No tolerance here: sampling on the other thread must give the same pixels as sampling in
        // the paint.
        QVERIFY(shot == expected);
        // Sampled at the size the paint wants, the paint only uploads it;
        // else the paint samples the picture itself.
        QCOMPARE(view.textureSampledBy(), resizedBeforePaint.isEmpty() ? worker : QThread::currentThreadId());
    }

    // Follows the presampler through a view's life: null before any paint, null for a picture of
    // another shape, a sample for the shape last painted, and null again once the view has been
    // emptied.
    void glPresamplerWaitsForAPaintOfTheSameShape()
    {
        const Media::OwnedPicture sd = yuvPicture(720, 576, [](int, int) { return QVector<int>{81, 90, 240}; });
        const Media::OwnedPicture hd = yuvPicture(1920, 1080, [](int, int) { return QVector<int>{81, 90, 240}; });
        GLPlayer view;
        view.resize(400, 300);
        QVERIFY(view.presampler()->sample(sd.picture()).isNull());
        view.showOwnedPicture(sd);
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        view.grabFramebuffer();
        QVERIFY(view.presampler()->sample(hd.picture()).isNull());
        const PresampledPicture sampled = view.presampler()->sample(sd.picture());
        QVERIFY(!sampled.isNull());
        // The sample has the very size of the texture on screen, which is what lets a paint upload
        // it as it is.
        QCOMPARE(sampled.size, view.textureSize());
        // The grab matters as much as the empty picture: the presampler follows what was last
        // painted.
        view.showOwnedPicture(Media::OwnedPicture());
        view.grabFramebuffer();
        QVERIFY(view.presampler()->sample(sd.picture()).isNull());
    }

    // In the odd view the spare space cannot be halved evenly: 201 - 100 = 101 columns and 101 -
    // 50 = 51 lines.
    void glPictureLandsOnWholePixels_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::newRow("even") << QSize(200, 100);
        QTest::newRow("odd") << QSize(201, 101);
    }

    void glPictureLandsOnWholePixels()
    {
        QFETCH(QSize, widget);
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
        // Columns alternately white and black at the picture's own size: a
        // texture half a pixel off would blend every pair into grey.
        const Media::OwnedPicture owned = yuvPicture(100, 50, [](int x, int) {
            return x % 2 ? QVector<int>{16, 128, 128} : QVector<int>{235, 128, 128};
        });
        const QImage shot = renderGl(owned.picture(), widget);
        QVERIFY(!shot.isNull());
        // Whole-number division puts the odd pixel to the right and below: left is 50 and top 25
        // for both view sizes.
        const int left = (widget.width() - 100) / 2, top = (widget.height() - 50) / 2;
        for (int x = 0; x < 100; ++x) {
            const QColor got = shot.pixelColor(left + x, top + 25);
            const QColor want = x % 2 ? QColor(0, 0, 0) : QColor(255, 255, 255);
            // A blended pair would be near 128, far from both black and white, so a half-pixel
            // shift fails at the first column it touches.
            QVERIFY2(near(got, want, 2), qPrintable(QStringLiteral("column %1: got %2").arg(x).arg(describe(got))));
        }
        // This view is never shown. The mapping depends just on the sizes of view and picture, and
        // has to agree with the pixel positions used above.
        GLPlayer view;
        view.resize(widget);
        view.setPicture(owned.picture());
        QCOMPARE(view.mapToPicture(QPoint(left, top)), QPointF(0, 0));
        QCOMPARE(view.mapToPicture(QPoint(left + 50, top + 25)), QPointF(0.5, 0.5));
    }

    void glImageAndMapping()
    {
        const Media::OwnedPicture owned = yuvPicture(720, 576, [](int, int) { return QVector<int>{16, 128, 128}; });
        GLPlayer view;
        view.resize(1200, 700);
        QVERIFY(view.image().isNull());
        view.setPicture(owned.picture());
        view.setAspectRatio(Media::AspectRatio(2));
        QCOMPARE(view.image().size(), QSize(1024, 576));
        // The picture starts at column (1200 - 1024) / 2 = 88 and line (700 - 576) / 2 = 62, so
        // the point (600, 350) is 512 columns and 288 lines into it, its middle.
        QCOMPARE(view.mapToPicture(QPoint(600, 350)), QPointF(512.0 / 1024, 288.0 / 576));
        QCOMPARE(view.mapToPicture(QPoint(10, 350)), QPointF(0, 0));
    }

    // The display shape is 1024 x 576. A view 512 wide limits it to 512 x 288, although 400 lines
    // are free, and scaling up to 2048 columns gives 2048 * 576 / 1024 = 1152 lines.
    void painterShowsDisplaySize_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<bool>("scaleToFit");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("fits") << QSize(1200, 700) << false << QSize(1024, 576);
        QTest::newRow("too-small") << QSize(512, 400) << false << QSize(512, 288);
        QTest::newRow("scale-up") << QSize(2048, 2000) << true << QSize(2048, 1152);
    }

    void painterShowsDisplaySize()
    {
        QFETCH(QSize, widget);
        QFETCH(bool, scaleToFit);
        QFETCH(QSize, shown);
        SimplePlayer view;
        view.resize(widget);
        view.setScaleToFit(scaleToFit);
        view.setAspectRatio(Media::AspectRatio(2));
        const Media::OwnedPicture owned = yuvPicture(720, 576, [](int, int) { return QVector<int>{81, 90, 240}; });
        view.setPicture(owned.picture());
        // For the painter view, image() gives the picture at the size it is displayed, so the
        // scaling can be checked without showing or grabbing the widget.
        QCOMPARE(view.image().size(), shown);
    }

    void painterGrabShowsPictureAndBorder()
    {
        SimplePlayer view;
        view.resize(300, 200);
        view.setBorderColor(QColor(0, 160, 0));
        const int bars = Bars601.size();
        const Media::OwnedPicture owned = yuvPicture(160, 100, [&](int x, int) { return Bars601[x * bars / 160]; });
        view.setPicture(owned.picture());
        // QWidget's grab renders the widget into a pixmap without it being shown, so this test
        // needs no wait for exposure.
        const QImage shot = view.grab().toImage();
        const int left = (300 - 160) / 2, top = (200 - 100) / 2;
        for (int bar = 0; bar < bars; ++bar) {
            // With left at 70 and bars 20 columns wide, the samples fall at columns 80, 100 and so
            // on up to 220, the middle of each bar.
            const QColor got = shot.pixelColor(left + bar * 20 + 10, top + 50);
            const QColor want = expectedRgb(Bars601[bar], Media::YcbcrMatrix::Bt601);
            QVERIFY2(near(got, want, 2), qPrintable(describe(got) + QStringLiteral(" != ") + describe(want)));
        }
        // Here the border lies on the picture's own first line, 50, whereas the OpenGL view draws
        // it one pixel outside. Two lines higher the background is already black.
        QCOMPARE(shot.pixelColor(left + 50, top), QColor(0, 160, 0));
        QCOMPARE(shot.pixelColor(left + 50, top - 2), QColor(0, 0, 0));
        QCOMPARE(view.mapToPicture(QPoint(left + 80, top + 50)), QPointF(0.5, 0.5));
        QCOMPARE(view.mapToPicture(QPoint(5, 5)), QPointF(0, 0));
        view.setPicture(Media::Picture());
        QVERIFY(view.image().isNull());
    }
};

// Stands in for Qt's usual test main macro, so that the tests run through the display support
// their windows need. Its result is the process's exit code.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestPictureViews>(argc, argv);
}

#include "tst_pictureviews.moc"
