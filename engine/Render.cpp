/*
 * Paints frames through SDL into a window or an off-screen surface and turns window events into
 * queued input. The constructor settles on a backend, and later calls depend on what it opened:
 * with sdl_ null nothing is drawn, though a size is still kept. A frame collects the drawables
 * that want drawing, sorts them, draws them through the main camera and then puts the UI on top.
 * Drawables point back at the renderer they joined, and whichever side goes first clears that
 * link.
 */
#include "engine/Render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/UI.h"

namespace engine {

// ---------------------------------------------------------------- drawables

Drawable::Drawable() {
  // With no engine running the drawable joins no renderer, renderer_ stays null and the destructor
  // has nothing to undo.
  if (Engine* e = Engine::currentOrNull()) e->renderer().AddDrawable(this);
}

Drawable::~Drawable() {
  if (renderer_) renderer_->RemoveDrawable(this);
}

void Renderer::AddDrawable(Drawable* d) {
  // The back-pointer doubles as the "already registered" mark, so a second add is ignored and a
  // drawable sits in at most one renderer's list.
  if (!d || d->renderer_) return;
  d->renderer_ = this;
  d->slot_ = drawables_.size();
  drawables_.push_back(d);
}

void Renderer::RemoveDrawable(Drawable* d) {
  if (!d || d->renderer_ != this) return;
  size_t i = d->slot_;
  // Removal takes constant time by moving the last entry into the gap: taking A out of [A, B, C]
  // leaves [C, B] with C's slot now 0. The list order may change freely because DrawFrame sorts.
  // The slot is updated before pop_back, as index i is out of range afterwards when d was the last
  // entry.
  if (i < drawables_.size() && drawables_[i] == d) {
    drawables_[i] = drawables_.back();
    drawables_[i]->slot_ = i;
    drawables_.pop_back();
  }
  d->renderer_ = nullptr;
}

void Renderer::AddCamera(Camera* c) {
  if (c) cameras_.push_back(c);
}

// AddCamera does not check for duplicates, so this erases each entry equal to c and leaves no
// dangling copy.
void Renderer::RemoveCamera(Camera* c) { cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end()); }

Camera* Renderer::mainCamera() const {
  Camera* firstActive = nullptr;
  for (Camera* c : cameras_) {
    // A camera that is destroyed or inactive is passed over even when it carries the tag. Among
    // several candidates the one registered first wins.
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    if (c->tag() == "MainCamera") return c;
    if (!firstActive) firstActive = c;
  }
  return firstActive;
}

// ---------------------------------------------------------------- backends

Renderer::Renderer(Engine& e, const EngineConfig& cfg)
    : engine_(e), backend_(cfg.backend), width_(std::max(1, cfg.width)), height_(std::max(1, cfg.height)) {
  sortList_.reserve(256);
  // These are two separate tests, not an else: OpenWindow changes backend_ to Offscreen when it
  // fails, and the next line then opens the surface in the same construction.
  if (backend_ == Backend::Window) OpenWindow(cfg);
  if (backend_ == Backend::Offscreen) OpenOffscreen();
}

Renderer::~Renderer() {
  // Drawables may outlive the renderer. Clearing their pointers keeps their destructors from
  // calling RemoveDrawable on a dead object.
  for (Drawable* d : drawables_) d->renderer_ = nullptr;
  for (Camera* c : cameras_) c->renderer_ = nullptr;
  drawables_.clear();
  cameras_.clear();
  CloseAll();
}

void Renderer::OpenWindow(const EngineConfig& cfg) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::error("cannot start SDL video:", SDL_GetError(), "- drawing off-screen instead");
    backend_ = Backend::Offscreen;
    return;
  }
  // Set only once SDL video has started, so CloseAll balances exactly one successful init with one
  // quit.
  videoInited_ = true;
  // Touch is read as touch (one primary finger); SDL's mouse events made from touches would
  // report every tap twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window_) {
    Log::error("cannot open a window:", SDL_GetError(), "- drawing off-screen instead");
    CloseAll();
    backend_ = Backend::Offscreen;
    return;
  }
  // Vertical sync is asked for only when the run is paced to real time; otherwise presenting would
  // hold the loop to the display's refresh rate.
  Uint32 flags = SDL_RENDERER_ACCELERATED | (cfg.paceToRealTime ? SDL_RENDERER_PRESENTVSYNC : 0);
  sdl_ = SDL_CreateRenderer(window_, -1, flags);
  if (!sdl_) {
    Log::warn("no accelerated renderer (", SDL_GetError(), ") - using the software renderer");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdl_) {
    Log::error("cannot make a renderer for the window:", SDL_GetError(), "- drawing off-screen instead");
    CloseAll();
    backend_ = Backend::Offscreen;
    return;
  }
  // The output in pixels can differ from the window size asked for, so the real one is read back
  // before anything is laid out on it.
  RefreshSize();
  Log::print("renderer:", rendererName(), width_, "x", height_);
}

void Renderer::OpenOffscreen() {
  target_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
  if (target_) sdl_ = SDL_CreateSoftwareRenderer(target_);
  // A failed surface also leaves sdl_ null, so this one test covers both failures; CloseAll frees
  // the surface if only the renderer could not be made.
  if (!sdl_) {
    Log::error("cannot make the off-screen renderer:", SDL_GetError(), "- nothing will be drawn");
    CloseAll();
    backend_ = Backend::None;
  }
}

// Tears down in reverse order of dependence: textures before their renderer, the renderer before
// the surface or window it draws to, the video subsystem last. Each pointer is nulled, so a second
// call does nothing.
void Renderer::CloseAll() {
  if (sdl_) {
    Texture::ReleaseAllFor(sdl_);
    SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
  }
  if (target_) {
    SDL_FreeSurface(target_);
    target_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoInited_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInited_ = false;
  }
}

void Renderer::RefreshSize() {
  if (!sdl_) return;
  int w = 0, h = 0;
  // A failed query or an empty size leaves the old values. Together with the checks in the
  // constructor and Resize this keeps width_ and height_ at 1 or more.
  if (SDL_GetRendererOutputSize(sdl_, &w, &h) == 0 && w > 0 && h > 0) {
    width_ = w;
    height_ = h;
  }
}

bool Renderer::Resize(int w, int h) {
  if (w < 1 || h < 1) {
    Log::warn("renderer: cannot resize to", w, "x", h);
    return false;
  }
  switch (backend_) {
    case Backend::Window:
      SDL_SetWindowSize(window_, w, h);
      RefreshSize();
      break;
    case Backend::Offscreen: {
      // The new surface and renderer are complete before the old pair is touched, so a failure
      // returns with the old target still in use.
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
      if (!r) {
        Log::error("renderer: cannot make a", w, "x", h, "surface:", SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return false;
      }
      // Textures belong to the renderer that made them: they are made again on the new one.
      if (sdl_) {
        Texture::ReleaseAllFor(sdl_);
        SDL_DestroyRenderer(sdl_);
      }
      // Freed only after the renderer that draws into it has been destroyed.
      if (target_) SDL_FreeSurface(target_);
      sdl_ = r;
      target_ = surface;
      width_ = w;
      height_ = h;
      break;
    }
    default:
      width_ = w;
      height_ = h;
  }
  return true;
}

std::string Renderer::rendererName() const {
  SDL_RendererInfo info;
  if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && info.name) return info.name;
  return "none";
}

// ---------------------------------------------------------------- events

namespace {
// On false *out is left unset, so callers may read it only after a true result.
bool MapKey(SDL_Keycode k, KeyCode* out) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: *out = KeyCode::Escape; return true;
    case SDLK_SPACE: *out = KeyCode::Space; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: *out = KeyCode::Return; return true;
    case SDLK_BACKSPACE: *out = KeyCode::Backspace; return true;
    case SDLK_LEFT: *out = KeyCode::Left; return true;
    case SDLK_RIGHT: *out = KeyCode::Right; return true;
    case SDLK_UP: *out = KeyCode::Up; return true;
    case SDLK_DOWN: *out = KeyCode::Down; return true;
    case SDLK_F12: *out = KeyCode::F12; return true;
    default: return false;
  }
}
}  // namespace

void Renderer::PumpEvents() {
  if (!window_) return;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) HandleEvent(&ev);
}

void Renderer::HandleEvent(const void* p) {
  const SDL_Event& ev = *static_cast<const SDL_Event*>(p);
  InputSystem& in = engine_.input();
  // Mouse positions are in window points; the game sees renderer pixels (they differ on HiDPI).
  auto toPx = [this](int x, int y) {
    // Example: a window 400 points wide with 800 pixels of output gives sx = 2, so a click at x =
    // 100 becomes pixel 200. A zero window size falls back to a scale of 1.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? float(width_) / ww : 1.f, sy = wh > 0 ? float(height_) / wh : 1.f;
    return Vec2{x * sx, y * sy};
  };
  switch (ev.type) {
    case SDL_QUIT: engine_.Quit(); break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: in.QueueFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          in.QueuePointerCancel();  // a press in progress must not stay held while away
          in.QueueFocus(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: RefreshSize(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // The flag pairs pauses with resumes: repeated minimise events queue one pause, and
          // maximising a window that was not minimised queues no resume.
          if (!minimized_) {
            minimized_ = true;
            in.QueuePause(true);
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (minimized_) {
            minimized_ = false;
            in.QueuePause(false);
          }
          break;
        default: break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND: in.QueuePause(true); break;
    case SDL_APP_DIDENTERFOREGROUND: in.QueuePause(false); break;
    case SDL_MOUSEBUTTONDOWN:
      // Mouse events that SDL made from touches are dropped here too, so a tap counts once even if
      // the hint set in OpenWindow has no effect.
      if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
        in.QueuePointerDown(toPx(ev.button.x, ev.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
        in.QueuePointerUp(toPx(ev.button.x, ev.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which != SDL_TOUCH_MOUSEID) in.QueuePointerMove(toPx(ev.motion.x, ev.motion.y));
      break;
    // Touch coordinates are 0..1 of the window. The first finger down is the pointer until it
    // lifts; other fingers are ignored, as a one-pointer game expects.
    case SDL_FINGERDOWN:
      if (touchFinger_ < 0) {
        touchFinger_ = int64_t(ev.tfinger.fingerId);
        in.QueuePointerDown({ev.tfinger.x * width_, ev.tfinger.y * height_});
      }
      break;
    case SDL_FINGERMOTION:
      if (int64_t(ev.tfinger.fingerId) == touchFinger_)
        in.QueuePointerMove({ev.tfinger.x * width_, ev.tfinger.y * height_});
      break;
    case SDL_FINGERUP:
      // Lifting the pointer finger frees the role, but another finger already down does not
      // inherit it; only the next finger-down event can claim it.
      if (int64_t(ev.tfinger.fingerId) == touchFinger_) {
        touchFinger_ = -1;
        in.QueuePointerUp({ev.tfinger.x * width_, ev.tfinger.y * height_});
      }
      break;
    case SDL_KEYDOWN: {
      KeyCode k;
      // Auto-repeat is filtered out, so a key held down queues a single press.
      if (!ev.key.repeat && MapKey(ev.key.keysym.sym, &k)) in.QueueKeyDown(k);
      break;
    }
    case SDL_KEYUP: {
      KeyCode k;
      if (MapKey(ev.key.keysym.sym, &k)) in.QueueKeyUp(k);
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- drawing

void Renderer::DrawFrame() {
  if (!sdl_) return;
  stats_ = {};
  SetDrawBounds(width_, height_);
  // The returned count is thrown away on purpose: taking it here leaves only this frame's pixels
  // for the total at the end.
  TakeDrawnPixels();
  Camera* cam = mainCamera();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 still ends at 255
  // after truncation.
  auto b = [](float v) { return Uint8(Mathf::Clamp01(v) * 255.f + 0.5f); };
  SDL_SetRenderDrawColor(sdl_, b(bg.r), b(bg.g), b(bg.b), 255);
  SDL_RenderClear(sdl_);
  if (cam) {
    RenderContext ctx;
    ctx.sdl = sdl_;
    ctx.width = width_;
    ctx.height = height_;
    // orthographicSize is half the visible height in world units: 1280 pixels at size 5 give 128
    // pixels per unit. The lower bound avoids dividing by zero.
    ctx.pixelsPerUnit = float(height_) / (2.f * std::max(1e-6f, cam->orthographicSize));
    ctx.cameraPos = cam->transform().position() + cam->drawOffset;
    ctx.cameraRot = cam->transform().rotation();
    sortList_.clear();
    for (Drawable* d : drawables_)
      if (d->WantsDraw()) sortList_.push_back({d->DrawLayer(), d->DrawOrder(), d->DrawSequence(), d});
    // The keys were copied into the list, so comparing makes no virtual calls. std::sort is not
    // stable; the sequence number is what keeps equal layers and orders from swapping between
    // frames.
    std::sort(sortList_.begin(), sortList_.end(), [](const SortItem& a, const SortItem& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      return a.seq < b.seq;
    });
    stats_.drawables = int(sortList_.size());
    for (const SortItem& it : sortList_) stats_.quads += it.d->Draw(ctx);
  }
  UI::RenderCanvases(engine_, sdl_, width_, height_);
  const double screen = double(std::max(1, width_)) * double(std::max(1, height_));
  // The 1.0 stands for the clear. On an 800 x 600 target, 240000 drawn pixels add 0.5 and give
  // 1.5.
  stats_.screens = 1.0 + TakeDrawnPixels() / screen;
}

void Renderer::HoldFrames(int frames) {
  // This frame is still drawn (it shows the moment to hold); the next `frames` are not.
  int64_t now = engine_.time().frameCount();
  if (!holding()) holdFrom_ = now + 1;
  // HoldFrames(3) in frame 100 skips frames 101 to 103 and draws 104. Overlapping holds do not add
  // up: the later end wins, and a hold under way keeps its start.
  holdUntil_ = std::max(holdUntil_, now + 1 + std::max(0, frames));
}

bool Renderer::holding() const {
  int64_t f = engine_.time().frameCount();
  return f >= holdFrom_ && f < holdUntil_;
}

void Renderer::Render() {
  if (!sdl_) return;
  if (holding()) return;  // the last picture stays on screen
  DrawFrame();
  SDL_RenderPresent(sdl_);
}

bool Renderer::SaveScreenshot(const std::string& path) {
  if (!sdl_) {
    Log::warn("no screenshot", path, ": this run draws no pixels");
    return false;
  }
  DrawFrame();
  // SDL may batch draw commands; flushing makes them reach the pixels before they are saved.
  SDL_RenderFlush(sdl_);
  SDL_Surface* shot = target_;
  SDL_Surface* owned = nullptr;
  // An off-screen run saves its own surface, which must not be freed here, hence the separate
  // owned pointer. A window's pixels are copied out before any present, since the back buffer's
  // content is not dependable after one.
  if (!shot) {
    owned = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!owned || SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, owned->pixels, owned->pitch) != 0) {
      Log::warn("cannot read the window's pixels for", path, ":", SDL_GetError());
      if (owned) SDL_FreeSurface(owned);
      return false;
    }
    shot = owned;
  }
  bool ok = IMG_SavePNG(shot, path.c_str()) == 0;
  if (!ok) Log::warn("cannot write screenshot", path, ":", IMG_GetError());
  if (owned) SDL_FreeSurface(owned);
  return ok;
}

}  // namespace engine
