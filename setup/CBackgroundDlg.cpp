/*
 * Fills a maximised setup window with a vertical colour gradient. Erasing the background runs
 * through OnEraseBkgnd and PaintGradient to PaintBands, which asks BandColour for each stripe, and
 * then redraws the bitmap control on top. Painting is left to the default handling unless the
 * window is minimised, when the icon is drawn instead.
 */
#include "setup/CBackgroundDlg.h"

#include "platform/mfc/CWinApp.h"
#include "platform/win/WinGdi.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinWindows.h"

namespace {

const int kBands = 192;
const UINT kIconEraseBackground = 0x0027;  // WM_ICONERASEBKGND
const UINT kQueryDragIcon = 0x0037;        // WM_QUERYDRAGICON
// The system's icon size.
const int kIconSize = 32;

}  // namespace

BEGIN_MESSAGE_MAP(CBackgroundDlg, CSetupProgressDlg)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMessage)
  ON_MESSAGE(WM_PAINT, OnPaintMessage)
  ON_MESSAGE(kQueryDragIcon, OnQueryDragIcon)
END_MESSAGE_MAP()

CBackgroundDlg::CBackgroundDlg(UINT nTemplateId)
    : CSetupProgressDlg(NULL, nTemplateId, 0, 0, 0, 0),
      m_hIcon(::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(nTemplateId))),
      m_nColourScheme(-1),
      m_nBitmapId(0) {}

CBackgroundDlg::~CBackgroundDlg() {}

int CBackgroundDlg::GetShowCommand() const { return SW_SHOWMAXIMIZED; }

BOOL CBackgroundDlg::OnInitDialog() {
  if (!m_bWindowless) ShowWindow(SW_SHOWMAXIMIZED);
  return CSetupProgressDlg::OnInitDialog();
}

COLORREF CBackgroundDlg::BandColour(int nScheme, int b) {
  // Runs from 192 down to 1 as b goes from 0 to 191, so schemes using c darken downwards and those
  // using b brighten. The starting scheme, -1, takes the grey default, from 28 to 219.
  const int c = kBands - b;
  switch (nScheme) {
    case 0: return RGB(b, 0, 0);
    case 2: return RGB(c, c, 0);
    case 3: return RGB(0, c, 0);
    case 4: return RGB(0, 0, b);
    case 5: return RGB(b, 0, b);
    case 6: return RGB(200, b, b / 2);
    default: return RGB(b + 28, b + 28, b + 28);
  }
}

void CBackgroundDlg::PaintBands(HDC hDC, const RECT& client, int nScheme) {
  // Kept as a fraction so that rounding does not add up: a height of 600 gives 3.125, with bands
  // at 0-3, 3-6 and so on, the last ending at 600.
  const double h = double(client.bottom - client.top) / kBands;
  for (int b = 0; b < kBands; b++) {
    RECT band = {0, int(b * h), int(client.right - client.left) + 1, int((b + 1) * h)};
    HBRUSH hBrush = ::CreateSolidBrush(BandColour(nScheme, b));
    ::FillRect(hDC, &band, hBrush);
    ::DeleteObject(hBrush);
  }
}

void CBackgroundDlg::PaintGradient() {
  HDC hDC = ::GetDC(m_hWnd);
  RECT client = {};
  ::GetClientRect(m_hWnd, &client);
  PaintBands(hDC, client, m_nColourScheme);
  ::ReleaseDC(m_hWnd, hDC);
}

BOOL CBackgroundDlg::OnEraseBkgnd(HDC) {
  PaintGradient();
  // The gradient has just covered the control's area, so it is redrawn at once.
  if (m_nBitmapId) {
    if (HWND hBitmap = ::GetDlgItem(m_hWnd, m_nBitmapId))
      ::RedrawWindow(hBitmap, NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }
  // Tells Windows that the background needs no further erasing.
  return TRUE;
}

void CBackgroundDlg::OnPaint() {
  if (!::IsIconic(m_hWnd)) {
    Default();
    return;
  }
  PAINTSTRUCT paint = {};
  HDC hDC = ::BeginPaint(m_hWnd, &paint);
  ::SendMessageA(m_hWnd, kIconEraseBackground, WPARAM(hDC), 0);
  RECT client = {};
  ::GetClientRect(m_hWnd, &client);
  // Centres the icon: a width of 36 gives (36 - 32 + 1) / 2 = 2.
  const int x = (client.right - client.left - kIconSize + 1) / 2;
  const int y = (client.bottom - client.top - kIconSize + 1) / 2;
  if (m_hIcon) ::DrawIcon(hDC, x, y, m_hIcon);
  ::EndPaint(m_hWnd, &paint);
}

LRESULT CBackgroundDlg::OnEraseBkgndMessage(WPARAM wParam, LPARAM) { return OnEraseBkgnd(HDC(wParam)); }

LRESULT CBackgroundDlg::OnPaintMessage(WPARAM, LPARAM) {
  OnPaint();
  return 0;
}

LRESULT CBackgroundDlg::OnQueryDragIcon(WPARAM, LPARAM) { return LRESULT(m_hIcon); }
