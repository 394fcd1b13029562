#include "main_window.h"

#include "x11_focus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

namespace corvane {

MainWindow::MainWindow(QWebEnginePage *page, QWidget *parent) : QWidget(parent), m_view(new QWebEngineView(this)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Corvane"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);  // the client draws its own menus
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    updateBorder();
    // An undecorated window's inner size is the whole window; the resize border
    // lies inside it.
    setMinimumSize(900, 600);
    resize(1280, 800);
    m_dragTimer.setInterval(8);
    connect(&m_dragTimer, &QTimer::timeout, this, &MainWindow::followPointer);
    // The engine blurs a page whose window is minimized or hidden, and does not
    // take the focus back by itself when the window returns while Qt still counts
    // it as active: hand the focus over again once the window is back.
    m_refocusTimer.setSingleShot(true);
    m_refocusTimer.setInterval(150);
    connect(&m_refocusTimer, &QTimer::timeout, this, [this] {
        if (!isActiveWindow() || isMinimized() || !isVisible()) return;
        m_view->clearFocus();
        m_view->setFocus(Qt::ActiveWindowFocusReason);
    });
    m_activationTimer.setInterval(50);
    connect(&m_activationTimer, &QTimer::timeout, this, &MainWindow::retryActivation);
}

MainWindow::~MainWindow() { delete m_devtools; }

void MainWindow::toggleDevtools() {
    if (m_devtools && m_devtools->isVisible()) {
        m_devtools->hide();
        return;
    }
    if (!m_devtools) {
        m_devtools = new QWebEngineView();
        auto *page = new QWebEnginePage(m_view->page()->profile(), m_devtools);
        m_devtools->setPage(page);
        m_view->page()->setDevToolsPage(page);
        m_devtools->setWindowTitle(QStringLiteral("Corvane developer tools"));
        m_devtools->setWindowIcon(windowIcon());
        m_devtools->resize(1000, 700);
    }
    m_devtools->show();
    m_devtools->raise();
    m_devtools->activateWindow();
}

void MainWindow::showMainWindow() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_view->setFocus();
    // Restoring a minimized window maps it asynchronously, and a window manager
    // may drop an activation request that arrives before the map completes: ask
    // again a few times until the window has the focus.
    m_activationRetries = 20;
    m_activationTimer.start();
    m_refocusTimer.start();
}

void MainWindow::retryActivation() {
    if (!isVisible() || isActiveWindow() || --m_activationRetries <= 0) {
        m_activationTimer.stop();
        return;
    }
    // The window manager's late report of the earlier minimize can still arrive
    // here; the restore that follows it is what the next rounds wait for.
    if (isMinimized()) return;
    // Qt can hold the window as its focus window while the widget layer has
    // dropped it as the active window; a repeated activation is then ignored as
    // "no change", so the widget layer is told directly.
    if (QGuiApplication::focusWindow() == windowHandle()) {
        QApplication::setActiveWindow(this);
        return;
    }
    raise();
    activateWindow();
    // Halfway through, repair the case where the X focus is ours already but Qt
    // missed the activation; asking the window manager again changes nothing then.
    if (m_activationRetries == 10) redeliverX11Focus(windowHandle());
}

void MainWindow::toggleMaximize() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::startDragging() {
    if (isFullScreen()) return;
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;  // the press already ended
    // The window manager's move also restores a maximized window under the pointer.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    if (isMaximized()) return;  // no window manager move: a maximized window stays put
    m_dragOffset = QCursor::pos() - frameGeometry().topLeft();
    m_dragTimer.start();
}

void MainWindow::followPointer() {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        m_dragTimer.stop();
        return;
    }
    move(QCursor::pos() - m_dragOffset);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Closing only hides: the application lives on in the tray until "quit".
    event->ignore();
    hide();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    emit resized(size(), isMaximized());
}

void MainWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        updateBorder();
        if (!isMinimized()) m_refocusTimer.start();
        emit resized(size(), isMaximized());
    } else if (event->type() == QEvent::ActivationChange) {
        const bool focused = isActiveWindow();
        // The web view is the window's only content: it takes the keyboard focus
        // whenever the window becomes active, so the page knows it has the focus.
        if (focused) {
            m_view->clearFocus();
            m_view->setFocus(Qt::ActiveWindowFocusReason);
            m_refocusTimer.start();
        }
        if (focused != m_focused) {
            m_focused = focused;
            emit focusChanged(focused);
        }
    }
}

void MainWindow::updateBorder() {
    const int border = (isMaximized() || isFullScreen()) ? 0 : kResizeBorder;
    layout()->setContentsMargins(border, border, border, border);
}

Qt::Edges MainWindow::edgesAt(QPoint pos) const {
    if (isMaximized() || isFullScreen()) return {};
    const int grip = kResizeBorder + 3;  // corners are a little easier to hit
    Qt::Edges edges;
    if (pos.x() < kResizeBorder) edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeBorder) edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder) edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBorder) edges |= Qt::BottomEdge;
    // Near a corner along one edge counts as the corner.
    if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        if (pos.y() < grip) edges |= Qt::TopEdge;
        if (pos.y() >= height() - grip) edges |= Qt::BottomEdge;
    }
    if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        if (pos.x() < grip) edges |= Qt::LeftEdge;
        if (pos.x() >= width() - grip) edges |= Qt::RightEdge;
    }
    return edges;
}

static Qt::CursorShape cursorFor(Qt::Edges e) {
    const bool l = e & Qt::LeftEdge, r = e & Qt::RightEdge, t = e & Qt::TopEdge, b = e & Qt::BottomEdge;
    if ((l && t) || (r && b)) return Qt::SizeFDiagCursor;
    if ((r && t) || (l && b)) return Qt::SizeBDiagCursor;
    if (l || r) return Qt::SizeHorCursor;
    if (t || b) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

void MainWindow::mouseMoveEvent(QMouseEvent *event) {
    if (m_resizeEdges) {
        // Manual resize: the window manager did not take the resize over.
        const QPoint d = event->globalPosition().toPoint() - m_pressGlobal;
        QRect g = m_pressGeometry;
        const QSize min = minimumSize();
        if (m_resizeEdges & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - min.width() + 1));
        if (m_resizeEdges & Qt::RightEdge) g.setRight(std::max(g.right() + d.x(), g.left() + min.width() - 1));
        if (m_resizeEdges & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - min.height() + 1));
        if (m_resizeEdges & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + d.y(), g.top() + min.height() - 1));
        setGeometry(g);
        return;
    }
    setCursor(cursorFor(edgesAt(event->position().toPoint())));
}

void MainWindow::mousePressEvent(QMouseEvent *event) {
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
    m_resizeEdges = edges;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressGeometry = geometry();
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event) {
    m_resizeEdges = {};
    QWidget::mouseReleaseEvent(event);
}

void MainWindow::leaveEvent(QEvent *event) {
    if (!m_resizeEdges) unsetCursor();
    QWidget::leaveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *) {
    // The resize border: a thin frame in the client's dark surface colour.
    QPainter p(this);
    p.fillRect(rect(), QColor(0x1e, 0x1f, 0x22));
    p.setPen(QColor(0x2b, 0x2d, 0x31));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace corvane
