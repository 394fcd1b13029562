#pragma once
// The main window: undecorated, its whole surface a web view, with a thin
// resize border (an undecorated X11 window has no frame to resize by). Closing
// hides it. All functions run on the GUI thread.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

class QWebEngineView;
class QWebEnginePage;

namespace corvane {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResizeBorder = 4;

    MainWindow(QWebEnginePage *page, QWidget *parent = nullptr);

    QWebEngineView *view() const { return m_view; }
    QString label() const { return QStringLiteral("main"); }

    // Unminimize, show, focus; each step runs even if an earlier one had no effect.
    void showMainWindow();
    void toggleMaximize();
    // Moves the window with the pointer while the left button stays down: the
    // window manager's move when it offers one, otherwise the window follows the
    // pointer itself.
    void startDragging();
    // Opens the developer tools for the page in a window of their own, or hides them.
    void toggleDevtools();
    ~MainWindow() override;

signals:
    // Inner size in logical pixels, and whether the window is maximized.
    void resized(QSize size, bool maximized);
    // The window gained (true) or lost (false) the input focus.
    void focusChanged(bool focused);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Edges edgesAt(QPoint pos) const;
    void updateBorder();
    void followPointer();
    void retryActivation();

    QWebEngineView *m_view;
    QPointer<QWebEngineView> m_devtools;
    bool m_focused = false;
    QTimer m_activationTimer;
    QTimer m_refocusTimer;
    int m_activationRetries = 0;
    // Manual resize/move when the window manager offers neither.
    Qt::Edges m_resizeEdges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    QTimer m_dragTimer;
    QPoint m_dragOffset;
};

}  // namespace corvane
