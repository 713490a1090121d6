/*
 * Decodes an image once and wraps it in an icon engine that answers later paint and size requests
 * from that one pixmap.
 */
#include "icon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace platform {

namespace {

class PlainIconEngine : public QIconEngine {
public:
    explicit PlainIconEngine(QPixmap pixmap) : m_pixmap(std::move(pixmap)) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect, m_pixmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (m_pixmap.isNull() || size == m_pixmap.size())
            return m_pixmap;
        // Scaled afresh on each call; the proportions hold, so a 32x16 image asked for at 16x16
        // comes back as 16x8.
        return m_pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_pixmap.size()}; }
    QIconEngine* clone() const override { return new PlainIconEngine(m_pixmap); }
    bool isNull() override { return m_pixmap.isNull(); }

private:
    QPixmap m_pixmap;
};

} // namespace

QIcon loadIcon(const QString& resource)
{
    const QImage image(resource);
    // An image that fails to load gives a null QIcon with no engine; otherwise the QIcon owns the
    // engine.
    return image.isNull() ? QIcon() : QIcon(new PlainIconEngine(QPixmap::fromImage(image)));
}

} // namespace platform
