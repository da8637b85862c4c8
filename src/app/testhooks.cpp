/*
 * Answers a test over the session bus: one call writes pictures and window positions of the
 * running program into a folder, the others report how far shell requests have come. Start-up
 * creates the object when the environment asks for it, and the bus then calls its slots. A
 * snapshot flushes pending painting and waits for the display server, writes a file for each view
 * it finds, then the overall picture and the layout, and last stops the process. An error ends it
 * early, before the stop.
 */
#include "app/testhooks.h"

#include "platform/desktop/shellopenserver.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/docview/mdiframewnd.h"
#include "platform/docview/winapp.h"
#include "platform/present/displayserver.h"
#include "platform/present/view.h"
#include "platform/present/viewpresenter.h"
#include "platform/present/viewsurface.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

#include <csignal>

namespace {

QJsonObject GlobalRect(const QWidget* widget)
{
    // Logical coordinates, which Qt scales on a high-density screen, unlike the device pixels of
    // DevicePlace.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return QJsonObject{{QStringLiteral("x"), origin.x()},
                       {QStringLiteral("y"), origin.y()},
                       {QStringLiteral("width"), widget->width()},
                       {QStringLiteral("height"), widget->height()}};
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file that commit() moves into place, so a short write leaves
    // an earlier file of that name as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QByteArray Ppm(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray ppm = QByteArrayLiteral("P6\n") + QByteArray::number(rgb.width()) + ' ' +
                     QByteArray::number(rgb.height()) + QByteArrayLiteral("\n255\n");
    // Row by row, since QImage pads scan lines to a multiple of four bytes: a row 5 pixels wide
    // has 15 bytes of colour in 16, and the PPM must not contain the sixteenth.
    for (int y = 0; y < rgb.height(); ++y)
        ppm.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return ppm;
}

// Where the view's star pixels lie in its top-level window, in device
// pixels, and how many device pixels a side each takes.
QJsonObject DevicePlace(CView* view)
{
    CViewSurface& s = view->GetPresentSurface();
    const QPoint at = CViewSurface::DeviceOrigin(view->GetSafeWidget());
    // A surface 300 wide with a block of 2 covers 600 device pixels.
    return QJsonObject{{QStringLiteral("x"), at.x()},
                       {QStringLiteral("y"), at.y()},
                       {QStringLiteral("width"), s.Width() * s.Block()},
                       {QStringLiteral("height"), s.Height() * s.Block()},
                       {QStringLiteral("block"), s.Block()}};
}

void SyncWithDisplayServer()
{
    CDisplayServer::Get().WaitForServer();
}

} // namespace

void CTestHooks::InstallIfRequested(CWinApp& app)
{
    if (qEnvironmentVariable("ZELVI_TEST_HOOKS") != QLatin1String("1"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Owned by the application object, also when the registration below fails; the program then
    // runs on with a warning.
    auto* hooks = new CTestHooks(app, QCoreApplication::instance());
    const QString path =
        CShellOpenServer::ObjectPathForAppId(app.GetAppId()) + QStringLiteral("/test");
    if (!bus.isConnected() ||
        !bus.registerObject(path, hooks, QDBusConnection::ExportScriptableSlots))
        qWarning("zelvi: the test hooks could not be registered on the session bus");
}

CTestHooks::CTestHooks(CWinApp& app, QObject* parent) : QObject(parent), m_app(app) {}

QString CTestHooks::Snapshot(const QString& dir)
{
    const QFileInfo folder(dir);
    // A relative path would be resolved against this process's working directory, not the
    // caller's.
    if (!folder.isAbsolute() || !folder.isDir())
        return QStringLiteral("not an absolute path of a folder: ") + dir;
    auto* frame = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_app.m_pMainWnd);
    QMdiArea* area = frame ? frame->GetMDIArea() : nullptr;
    if (!area)
        return QStringLiteral("no MDI area");

    // What the loop would deliver next: pending paints, then the copies
    // they ask for, which otherwise wait for the window's next frame. A
    // paint posts its request while the first pass runs, which leaves it to
    // the next; never more than a few passes.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        CViewPresenter::CopyAllPending();
    }
    // Must follow the passes: it can wait only for drawing already requested.
    SyncWithDisplayServer();

    const QByteArray ppm = Ppm(area->grab().toImage());
    const QDir out(dir);

    // Bottom first, as the screen stacks them.
    QJsonArray views;
    const auto children = frame->GetChildFrames();
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder)) {
        // Pairs the subwindow with the child frame whose view lies inside it; a subwindow without
        // a view gets no entry.
        for (CMDIChildWnd* child : children) {
            CView* view = child->GetActiveView();
            QWidget* widget = view ? view->GetSafeWidget() : nullptr;
            if (!widget || !sub->isAncestorOf(widget))
                continue;
            QJsonObject entry = GlobalRect(widget);
            entry[QStringLiteral("title")] = sub->windowTitle();
            entry[QStringLiteral("visible")] = widget->isVisible();
            entry[QStringLiteral("maximized")] = sub->isMaximized();
            entry[QStringLiteral("frame")] = GlobalRect(sub);
            // What the view holds, for a comparison on a scaled screen.
            const QString surface = QStringLiteral("surface%1.ppm").arg(views.size());
            if (!WriteFile(out.filePath(surface), Ppm(view->GetSurfaceImage())))
                return QStringLiteral("cannot write into ") + dir;
            // The name was numbered by the length of views before the append, so the first is
            // surface0.ppm and the number equals the entry's index.
            entry[QStringLiteral("surface")] = surface;
            entry[QStringLiteral("device")] = DevicePlace(view);
            views.append(entry);
        }
    }
    // What of the area the scroll bars leave to be seen.
    const QJsonObject layout{{QStringLiteral("mdi"), GlobalRect(area)},
                             {QStringLiteral("viewport"), GlobalRect(area->viewport())},
                             {QStringLiteral("views"), views}};

    if (!WriteFile(out.filePath(QStringLiteral("expected.ppm")), ppm) ||
        !WriteFile(out.filePath(QStringLiteral("windows.json")), QJsonDocument(layout).toJson()))
        return QStringLiteral("cannot write into ") + dir;

    // The test reads the screen now and lets the process go on.
    std::raise(SIGSTOP);
    // Reached once something sends SIGCONT. The reply goes out only after that, so the caller must
    // not wait for it first.
    return QString();
}

uint CTestHooks::CarriedOutShellRequests()
{
    // Zero also stands for having no server at all.
    const CShellOpenServer* server = m_app.GetShellOpenServer();
    return server ? uint(server->GetCarriedOutCount()) : 0;
}

uint CTestHooks::PendingShellRequests()
{
    const CShellOpenServer* server = m_app.GetShellOpenServer();
    return server ? uint(server->GetPendingCount()) : 0;
}
