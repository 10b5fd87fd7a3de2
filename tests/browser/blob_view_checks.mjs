// What a test of zamu-host --view's page checks inside the page, for the Linux and the Windows
// zamu-host alike (puppeteer runs the functions marked "inside the page" in the page).

// Inside the page: the blobs of the latest drawing, and how many of them the canvas shows in
// their connection's colour (a pixel of it within a 5x5 square around each centre). A few may
// be hidden under another connection's blobs or an id. Read on the page's next animation frame,
// after its drawing: a resize clears the canvas until the page draws again.
export async function blobsInColour() {
  await new Promise(drawn => requestAnimationFrame(drawn));
  const canvas = document.getElementById('field');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const result = { blobs: 0, inColour: 0, square: canvas.width === canvas.height,
                   cssSquare: canvas.clientWidth === canvas.clientHeight };
  for (const { colour, points } of window.blobView.drawn) {
    const want = [1, 3, 5].map(i => parseInt(colour.slice(i, i + 2), 16));
    for (const p of points) {
      // A blob that is leaving may be centred outside the square.
      if (p.x < 0 || p.y < 0 || p.x >= canvas.width || p.y >= canvas.height) continue;
      result.blobs++;
      let found = false;
      for (let dy = -2; dy <= 2 && !found; dy++) {
        for (let dx = -2; dx <= 2 && !found; dx++) {
          const x = Math.round(p.x) + dx, y = Math.round(p.y) + dy;
          if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
          const at = 4 * (y * canvas.width + x);
          found = want.every((v, i) => Math.abs(pixels[at + i] - v) <= 2) && pixels[at + 3] === 255;
        }
      }
      if (found) result.inColour++;
    }
  }
  return result;
}

// Inside the page: the panel lists connection `cid` as open with `frames` frames or more, and
// the canvas has drawn its blobs.
export const panelShowsFrames = (cid, frames) => {
  const row = document.querySelector(`tr[data-cid="${cid}"]`);
  return row && row.dataset.state === 'open' && Number(row.querySelector('.fps').textContent) > 0 &&
    Number(document.getElementById('count-frames').textContent) >= frames &&
    window.blobView.drawn.some(d => d.cid === cid && d.points.length > 0);
};

// A tab at 1280x720 on the page at `url` once it has shown connection 1 with a second of frames,
// so that a screenshot shows trails. The panel counts the host's frames, which run ahead of a
// page that loaded late: the page's own count, and trails long enough to judge, are awaited too.
export async function pageWithTrails(newPage, url) {
  const page = await newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(panelShowsFrames, { polling: 100 }, 1, 30);
  await page.waitForFunction(() => window.blobView.frames >= 30 &&
    window.blobView.trails.some(trail => trail.points.length >= 8), { polling: 100 });
  return page;
}
