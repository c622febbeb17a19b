#pragma once

#include <QAction>
#include <QPointF>
#include <utility>

namespace Fluorescence {

class AnalysisObjectInterface;
class AnalysisShapeObject;

// A tool that places a region object on the fluorescence view through the view's point
// requests: create asks for a click, then lets the object follow the pointer until the
// next click; repeat places a copy of the last size centred on the pointer.
class AnalysisActionInterface : public QAction {
    Q_OBJECT
public:
    AnalysisActionInterface(const QIcon& icon, const QString& text, const QString& toolTip);

    virtual bool canCreate() const;
    virtual bool create();
    virtual bool repeat();

public slots:
    void onTriggered();

signals:
    void addObject(Fluorescence::AnalysisObjectInterface* object);

protected:
    // A new object with handles at the two scene points.
    virtual AnalysisShapeObject* newObject(const QPointF& first, const QPointF& second) const = 0;
    // Remembers the size of an object placed from point one to point two.
    virtual void rememberSize(const QPointF& one, const QPointF& two) = 0;
    // The handles of a copy of the last size centred on the pointer.
    virtual std::pair<QPointF, QPointF> repeatedHandles(const QPointF& pointer) const = 0;
    // The handles of a copy of the last size at its first placing, before it follows.
    virtual std::pair<QPointF, QPointF> repeatedStart() const = 0;
};

class RectToolAction : public AnalysisActionInterface {
    Q_OBJECT
public:
    RectToolAction();

protected:
    AnalysisShapeObject* newObject(const QPointF& first, const QPointF& second) const override;
    void rememberSize(const QPointF& one, const QPointF& two) override;
    std::pair<QPointF, QPointF> repeatedHandles(const QPointF& pointer) const override;
    std::pair<QPointF, QPointF> repeatedStart() const override;

private:
    double lastWidth = 0;
    double lastHeight = 0;
};

class CircleToolAction : public AnalysisActionInterface {
    Q_OBJECT
public:
    CircleToolAction();

protected:
    AnalysisShapeObject* newObject(const QPointF& first, const QPointF& second) const override;
    void rememberSize(const QPointF& one, const QPointF& two) override;
    std::pair<QPointF, QPointF> repeatedHandles(const QPointF& pointer) const override;
    std::pair<QPointF, QPointF> repeatedStart() const override;

private:
    double lastRadius = 0;
};

}  // namespace Fluorescence
