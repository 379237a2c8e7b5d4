#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>

class QLabel;

namespace tarn {

// A data edit (bound with TFieldBinder::Bind) that colours itself by its state: read-only
// ones have the button face and no tab stop, required editable ones ReqColor (aqua by
// default), other editable ones the window colour. Read-only from creation. The states set
// while a form's layout is applied (before the edit is first polished) take effect together
// afterwards, ReadOnly first, so a layout that sets both ends read-only and not required. GUI
// thread only.
class TqvtDBEdit final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TqvtDBEdit)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(QColor ReqColor READ ReqColor WRITE SetReqColor)
    Q_PROPERTY(bool DisablePaste READ DisablePaste WRITE SetDisablePaste)

public:
    explicit TqvtDBEdit(QWidget *parent = nullptr);
    ~TqvtDBEdit() override;

    bool ReadOnly() const;
    // True: button face, no tab stop, not required. False: ReqColor when required, else the
    // window colour; tab stop.
    void SetReadOnly(bool readOnly);
    bool Required() const { return m_required; }
    // True: ReqColor and editable. False: button face when read-only, else the window colour.
    void SetRequired(bool required);
    const QColor &ReqColor() const { return m_reqColor; }
    void SetReqColor(const QColor &color);
    // True: pasting (keys and the context menu) does nothing.
    bool DisablePaste() const { return m_disablePaste; }
    void SetDisablePaste(bool value) { m_disablePaste = value; }
    // The label that names the edit; only kept. Not owned.
    QLabel *DefLabel() const;
    void SetDefLabel(QLabel *label);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void applyReadOnly(bool readOnly);
    void applyRequired(bool required);

    bool m_loading = true; // until first polished: states are only stored
    bool m_readOnly = true;
    bool m_required = false;
    bool m_disablePaste = false;
    QColor m_reqColor;
    QPointer<QLabel> m_defLabel;
};

} // namespace tarn
