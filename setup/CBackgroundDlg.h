// The setup's full-screen background: a progress window shown maximised and painted with a
// vertical gradient in the product's colour scheme, with the product's bitmap kept visible on
// it and the icon drawn centred while minimised.
#pragma once

#include "setup/CSetupProgressDlg.h"

class CBackgroundDlg : public CSetupProgressDlg {
 public:
  explicit CBackgroundDlg(UINT nTemplateId);
  ~CBackgroundDlg() override;

  BOOL OnInitDialog() override;
  BOOL OnEraseBkgnd(HDC hDC);
  void PaintGradient();
  void OnPaint();

  // The colour of band b (0 at the top to 191) of a scheme.
  static COLORREF BandColour(int nScheme, int nBand);
  // Fills the rectangle with the 192 bands of the scheme.
  static void PaintBands(HDC hDC, const RECT& client, int nScheme);

  HICON m_hIcon;
  int m_nColourScheme;
  int m_nBitmapId;

 protected:
  int GetShowCommand() const override;
  LRESULT OnEraseBkgndMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryDragIcon(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
