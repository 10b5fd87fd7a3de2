// The touch page: every pointer on the area (finger, pen, mouse) goes to the tool over a
// WebSocket, as a report of all pointers down, at most once an animation frame; the tool
// answers with the blob id of each new touch. The link comes back by itself when it drops.
'use strict';
(() => {
  const area = document.getElementById('area');
  const statusBox = document.getElementById('status');
  const kReport = 1, kIds = 2, kMaxTouches = 255;
  const touches = new Map();  // pointerId -> { key, x, y, id, circle }
  const byKey = new Map();    // key -> the same touch
  let nextKey = 1;
  let socket = null, linked = false, retryMs = 250;
  let sentByEvent = false, dirty = false, animating = false;
  // For tests, benchmarks and curious users: the link's state, what was sent, and when the last
  // reports went (ms since the epoch, and the first touch's x), for latency figures.
  const view = window.touchPage = { state: 'connecting', reports: 0, ids: {}, sent: [] };

  function setState(state, detail) {
    view.state = state;
    statusBox.dataset.state = state;
    statusBox.textContent = detail ? `${state}: ${detail}` : state;
  }

  function connect() {
    setState('connecting');
    socket = new WebSocket(`ws://${location.host}/link${location.search}`);
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      linked = true;
      retryMs = 250;
      setState('linked');
      send();
    };
    socket.onmessage = event => {
      if (!(event.data instanceof ArrayBuffer) || event.data.byteLength < 4) return;
      const data = new DataView(event.data);
      if (data.getUint8(0) !== kIds) return;
      const count = Math.min(data.getUint8(1), (data.byteLength - 4) >> 3);
      for (let i = 0; i < count; i++) {
        const key = data.getUint32(4 + 8 * i, true), id = data.getUint32(8 + 8 * i, true);
        const touch = byKey.get(key);
        if (touch) {
          touch.id = id;
          touch.circle.textContent = String(id);
          touch.circle.classList.remove('ignored');
        }
        view.ids[key] = id;
      }
    };
    socket.onclose = event => {
      const wasLinked = linked;
      linked = false;
      socket = null;
      // The tool gives new ids after a new link: the touches still down get them then.
      for (const touch of touches.values()) {
        touch.id = 0;
        touch.circle.textContent = '';
      }
      setState('offline', event.reason || (wasLinked ? 'link lost' : 'no answer'));
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 4000);
    };
  }

  function send() {
    if (!linked || socket.bufferedAmount > 65536) return;  // a slow network: skip, not queue
    const list = [...touches.values()].slice(0, kMaxTouches);
    const buffer = new ArrayBuffer(12 + 12 * list.length);
    const data = new DataView(buffer);
    data.setUint8(0, kReport);
    data.setUint8(1, list.length);
    data.setFloat64(4, performance.now(), true);
    list.forEach((touch, i) => {
      data.setUint32(12 + 12 * i, touch.key, true);
      data.setFloat32(16 + 12 * i, touch.x, true);
      data.setFloat32(20 + 12 * i, touch.y, true);
    });
    socket.send(buffer);
    view.reports++;
    view.sent.push([performance.timeOrigin + performance.now(), list.length ? list[0].x : -1]);
    if (view.sent.length > 4096) view.sent.splice(0, 2048);
  }

  // At most one report an animation frame: the first change of a frame goes at once (input
  // events come just before the frame is drawn), later ones with the next frame, and while
  // anything touches every frame reports, so that the stream keeps its rate.
  function changed() {
    if (!sentByEvent) {
      send();
      sentByEvent = true;
      dirty = false;
    } else {
      dirty = true;
    }
    if (!animating) {
      animating = true;
      requestAnimationFrame(onFrame);
    }
  }

  function onFrame() {
    if (sentByEvent) {
      sentByEvent = false;
    } else if (dirty || touches.size > 0) {
      send();
      dirty = false;
    }
    animating = touches.size > 0 || dirty || sentByEvent;
    if (animating) requestAnimationFrame(onFrame);
    area.classList.toggle('touching', touches.size > 0);
  }

  function place(touch, event) {
    const box = area.getBoundingClientRect();
    const clamp = v => Math.min(1, Math.max(0, v));
    touch.x = clamp((event.clientX - box.left) / box.width);
    touch.y = clamp((event.clientY - box.top) / box.height);
    touch.circle.style.transform =
      `translate(${touch.x * box.width}px, ${touch.y * box.height}px)`;
  }

  area.addEventListener('pointerdown', event => {
    event.preventDefault();
    if (touches.has(event.pointerId)) return;
    try { area.setPointerCapture(event.pointerId); } catch { /* a pointer already gone */ }
    const circle = document.createElement('div');
    circle.className = 'touch ignored';
    area.appendChild(circle);
    const touch = { key: nextKey++, x: 0, y: 0, id: 0, circle };
    touches.set(event.pointerId, touch);
    byKey.set(touch.key, touch);
    place(touch, event);
    changed();
  });

  area.addEventListener('pointermove', event => {
    const touch = touches.get(event.pointerId);
    if (!touch) return;
    place(touch, event);
    changed();
  });

  function lift(event) {
    const touch = touches.get(event.pointerId);
    if (!touch) return;
    touches.delete(event.pointerId);
    byKey.delete(touch.key);
    touch.circle.remove();
    changed();
  }
  for (const kind of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    area.addEventListener(kind, lift);
  }

  function liftAll() {
    if (touches.size === 0) return;
    for (const touch of touches.values()) touch.circle.remove();
    touches.clear();
    byKey.clear();
    changed();
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) liftAll(); });
  window.addEventListener('blur', liftAll);
  // No scrolling, zooming or long-press menus, also where touch-action is not enough.
  for (const kind of ['touchmove', 'gesturestart', 'contextmenu', 'dblclick']) {
    document.addEventListener(kind, event => event.preventDefault(), { passive: false });
  }

  // An idle page still says it is there, so that the tool can tell it from a lost one.
  setInterval(() => { if (touches.size === 0) send(); }, 1000);
  connect();
})();
