// The control window procedures: every Windows control the runtime makes
// runs one of them before its class procedure. Each finds its record (an
// input field through its window word, the others through the shared
// window-handle map), offers the message to the Sarbo bindings, swallows
// input while the runtime is busy, hands keys to the keyboard handling and
// turns some messages into runtime events; the rest goes to the class
// procedure saved for the client.
//
// Built here: LRUN_TRAITEEDIT (the input-field superclass, or the EDIT
// subclass in the Win32 build), LRUN_TRAITEBOUTON (push buttons and image
// buttons), LRUN_TRAITEASCENSEUR (scroll bars), LRUN_TRAITESELECTEUR (the
// options of selectors), and in controls/chp_combo.cpp LRUN_TRAITECOMBO and
// LRUN_TRAITEEDITCOMBO (combo boxes and their edit parts); LRUN_TRAITELISTE
// (lists) is controls/chp_liste.cpp's. The procedures of the other kinds
// come with those controls. WRUN_TIMERIMAGE steps the frames of animated
// controls (armed by bCHP_ArmeAnimation, controls/chp_image.h).
#pragma once

#include <cstdint>

#include "controls/chp_objet.h"
#include "kv/export.h"
#include "vazovar/fen_forme.h"

namespace kv {

// 1 when the message must be swallowed (busy, or the window's input lock).
std::int16_t lCHP_FiltreMessage(const FEN_Contexte* window, fen::UINT message, fen::WPARAM wParam);
// The busy flag: answers the previous value.
// A client's start: not busy, no object waiting, no button pressed.
void vCHP_InitProcedures();
std::int16_t nCHP_FixeOccupe(std::int16_t flag);
void vCHP_FixeObjetEnAttente(FEN_Objet* object);
FEN_Objet* pstCHP_ObjetEnAttente();
std::int16_t bCHP_TraitePriseFocus(FEN_Contexte* window, FEN_Objet* object);
std::int16_t nCHP_SignaleModif(FEN_Objet* object);
void vCHP_NoteClicSouris(FEN_Contexte* window, win::POINT point);
// A button the runtime holds pushed (its double click) let go when the
// button is released outside it, its capture lost (BM_SETSTATE 0).
void vCHP_RelacheBouton();
// The push or image button the mouse is held pressed on (its window has
// the capture), null when none: the focus must not be taken from it before
// the release, or its click is lost.
FEN_Objet* pstCHP_BoutonEnfonce();
std::int16_t nCHP_PosteValidation(FEN_Contexte* window, FEN_Objet* object, std::int16_t remember);
// The common course of a control found through the window-handle map: the
// bindings before, the busy filter, the kind's own handling (`own`, TRUE
// with *out when it answered), the bindings after, then the class
// procedure of `kind` (CHP_CTRL_*).
using CHP_TraitePropre = bool (*)(win::HWND, FEN_Objet*, FEN_Contexte*, fen::UINT, fen::WPARAM, win::LPARAM,
                                  win::LRESULT*);
win::LRESULT lCHP_TraiteParLaTable(std::int16_t kind, CHP_TraitePropre own, win::HWND h, fen::UINT m, fen::WPARAM wp,
                                   win::LPARAM l);
// One frame of a control's animation: the next frame by its mode, then the
// control repainted; nothing while it is hidden, greyed or inactive, or
// once a play-once animation has ended.
void vCHP_ImageSuivante(FEN_Objet* object);
// The creation data of an input field's EDIT window: the record's block.
struct CHP_CreationSaisie {
  win::SEL wRecord;     // the selector of the control record's block
};

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lRUN_TraiteEdit(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                       win::LPARAM lParam);
KV_EXPORT win::LRESULT lRUN_TraiteBouton(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
#define LRUN_TRAITEEDIT lRUN_TraiteEdit
#define LRUN_TRAITEBOUTON lRUN_TraiteBouton
KV_EXPORT win::LRESULT lRUN_TraiteAscenseur(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
#define LRUN_TRAITEASCENSEUR lRUN_TraiteAscenseur
KV_EXPORT win::LRESULT lRUN_TraiteCombo(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                        win::LPARAM lParam);
KV_EXPORT win::LRESULT lRUN_TraiteEditCombo(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
#define LRUN_TRAITECOMBO lRUN_TraiteCombo
#define LRUN_TRAITEEDITCOMBO lRUN_TraiteEditCombo
KV_EXPORT win::LRESULT lRUN_TraiteSelecteur(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
#define LRUN_TRAITESELECTEUR lRUN_TraiteSelecteur
KV_EXPORT void wRUN_TimerImage(win::HWND hwnd, std::uint32_t message, std::uintptr_t timer, win::DWORD time);
#define WRUN_TIMERIMAGE wRUN_TimerImage
#else
KV_EXPORT win::LRESULT LRUN_TRAITEEDIT(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                       win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITEBOUTON(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITEASCENSEUR(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITECOMBO(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                        win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITEEDITCOMBO(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITESELECTEUR(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
KV_EXPORT void WRUN_TIMERIMAGE(win::HWND hwnd, win::UINT message, win::UINT timer, win::DWORD time);
#endif
