// Opens a track-all report page in headless Chromium from the disk and checks
// it against summary.csv and the clip folders: every image loaded, one row per
// summary row with the same fields, led by the figures of the clip's track.csv
// and motion.json with their units, the failed clip marked, every link points
// at a file that exists, sorting by a column works, and the console stays free
// of errors.
//
//   node page_test.js OUT FAILED_CLIP
// Chromium is $CHROMIUM, else "chromium" on PATH.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

// Splits CSV text into records of fields (quoted fields may hold commas,
// quotes and line feeds).
function parseCsv(text) {
  const records = [];
  let record = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += c; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { record.push(field); field = ''; }
    else if (c === '\n') { record.push(field); records.push(record); record = []; field = ''; }
    else field += c;
  }
  if (field !== '' || record.length > 0) { record.push(field); records.push(record); }
  return records;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir || '.', 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch (e) { /* not in this folder */ }
  }
  throw new Error('no chromium on PATH and CHROMIUM not set (Debian package chromium)');
}

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
}

// The page's leading figures, in order, and the summary's motion columns, which
// they show. The run tracks in classic mode, so there is no confidence column.
const FIGURES = ['points', 'ball_share', 'main_flight', 'launch_speed', 'launch_angle', 'gravity', 'fit_residual'];
const MOTION_COLUMNS = ['launch_speed_m_s', 'launch_angle_deg', 'gravity_m_s2'];

// Checks that a shown figure is `expected` to six significant digits, followed by `unit`.
function checkFigure(what, cell, expected, unit) {
  if (expected === null || expected === undefined) {
    check(!cell || cell.text === '', `${what} shows "${cell?.text}" where the clip has no figure`);
    return;
  }
  const text = cell?.text ?? '';
  const shown = parseFloat(text);
  check(text.endsWith(unit) && Math.abs(shown - expected) <= 5e-6 * Math.abs(expected),
    `${what} shows "${text}", expected ${expected}${unit}`);
}

// The leading figures of one row against the clip's own files: points and their
// share of the frames from track.csv, else motion.json; the motion figures from
// motion.json and, written as in summary.csv, the summary's motion columns.
function checkFigures(out, record, cells, header) {
  const folder = path.join(out, record[0]);
  let motion = {};
  try { motion = JSON.parse(fs.readFileSync(path.join(folder, 'motion.json'), 'utf8')) ?? {}; } catch (e) { /* none */ }
  let points = motion.points;
  let frames = motion.frames;
  if (fs.existsSync(path.join(folder, 'track.csv'))) {
    const rows = parseCsv(fs.readFileSync(path.join(folder, 'track.csv'), 'utf8'));
    const visible = rows[0].indexOf('visible');
    points = rows.slice(1).filter((row) => row[visible] === '1').length;
    frames = rows.length - 1;
  }
  checkFigure(`points of ${record[0]}`, cells.points, points, '');
  checkFigure(`ball share of ${record[0]}`, cells.ball_share, points !== undefined && frames ? 100 * points / frames : null, '%');
  const flight = Number.isInteger(motion.main_flight) ? motion.flights?.[motion.main_flight] : undefined;
  const flightText = flight ? `${flight.points} points, frames ${flight.first_frame}-${flight.last_frame}` : '';
  check((cells.main_flight?.text ?? '') === flightText,
    `main flight of ${record[0]} shows "${cells.main_flight?.text}", expected "${flightText}"`);
  const metric = motion.launch_speed_m_s !== null && motion.launch_speed_m_s !== undefined;
  checkFigure(`launch speed of ${record[0]}`, cells.launch_speed,
    metric ? motion.launch_speed_m_s : motion.launch_speed_px_s, metric ? ' m/s' : ' px/s');
  checkFigure(`launch angle of ${record[0]}`, cells.launch_angle, motion.launch_angle_deg, '\u00b0');
  const gravity = motion.gravity_m_s2 ?? motion.acceleration_px_s2?.[1];
  checkFigure(`gravity of ${record[0]}`, cells.gravity, gravity, motion.gravity_m_s2 != null ? ' m/s\u00b2' : ' px/s\u00b2');
  const shows = { launch_speed_m_s: [cells.launch_speed, ' m/s'], launch_angle_deg: [cells.launch_angle, '\u00b0'],
    gravity_m_s2: [cells.gravity, ' m/s\u00b2'] };
  for (const column of MOTION_COLUMNS) {
    const field = record[header.indexOf(column)];
    if (!field) continue;
    const [cell, unit] = shows[column];
    const text = (cell?.text ?? '').replace(/ \u00b1 .*(?= m\/s)/, '');
    check(text === field + unit, `${column} of ${record[0]} is ${field} in summary.csv, the page shows "${cell?.text}"`);
  }
}

async function main() {
  const [outArg, failedClip] = process.argv.slice(2);
  if (!outArg || !failedClip) throw new Error('usage: node page_test.js OUT FAILED_CLIP');
  const out = path.resolve(outArg);
  const pageFile = path.join(out, 'index.html');
  const summary = parseCsv(fs.readFileSync(path.join(out, 'summary.csv'), 'utf8'));
  const header = summary[0];
  const records = summary.slice(1);

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'page-test-profile.'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  // The sandbox cannot start as root; anyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    args,
    pipe: true,
    timeout: 60000,
  });
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) =>
      problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
    page.on('request', (request) => {
      if (!request.url().startsWith('file:') && !request.url().startsWith('data:'))
        problems.push(`request off the disk: ${request.url()}`);
    });

    await page.goto(`file://${pageFile}`, { waitUntil: 'load' });

    // Images: every one decoded, and each clip's pictures on the disk shown.
    const images = await page.$$eval('img', (all) => all.map((img) => ({
      src: img.src, complete: img.complete, width: img.naturalWidth, height: img.naturalHeight,
    })));
    for (const image of images)
      check(image.complete && image.width > 0 && image.height > 0, `image did not load: ${image.src}`);
    const shown = new Set(images.map((image) => decodeURIComponent(new URL(image.src).pathname)));
    let expectedImages = 0;
    for (const record of records) {
      for (const picture of ['ball_trail.png', 'ball_path.png']) {
        const file = path.join(out, record[0], picture);
        if (fs.existsSync(file)) {
          expectedImages++;
          check(shown.has(file), `no thumbnail of ${file}`);
        }
      }
    }
    check(expectedImages > 0, 'no clip of the run has a picture; the image checks prove nothing');
    check(images.length === expectedImages, `${images.length} images on the page, ${expectedImages} on the disk`);

    // Table: the clip and its status, then the figures a follow or motion user
    // reads first, then the summary's other columns in its order; one row per
    // summary row, field by field.
    const table = await page.evaluate(() => ({
      headings: Array.from(document.querySelectorAll('#clips thead th[data-column]'))
        .map((th) => th.dataset.column),
      rows: Array.from(document.querySelectorAll('#clips tbody tr')).map((tr) => ({
        clip: tr.dataset.clip,
        failed: tr.classList.contains('failed'),
        cells: Object.fromEntries(Array.from(tr.querySelectorAll('td[data-column]')).map((td) =>
          [td.dataset.column, { value: td.dataset.value, text: td.textContent }])),
      })),
    }));
    const expectedHeadings = ['clip', 'status', ...FIGURES,
      ...header.slice(2).filter((column) => !MOTION_COLUMNS.includes(column))];
    check(JSON.stringify(table.headings) === JSON.stringify(expectedHeadings),
      `headings ${JSON.stringify(table.headings)}, expected ${JSON.stringify(expectedHeadings)}`);
    check(table.rows.length === records.length,
      `${table.rows.length} rows on the page, ${records.length} in summary.csv`);
    records.forEach((record, i) => {
      const row = table.rows[i];
      if (!row) return;
      header.forEach((column, c) => {
        if (MOTION_COLUMNS.includes(column)) return;
        const cell = row.cells[column];
        check(cell && cell.value === record[c],
          `row ${i + 1}, ${column}: page holds ${JSON.stringify(cell?.value)}, summary.csv ${JSON.stringify(record[c])}`);
        // The numbers are shown as written; the status reads as a failure when not 0.
        if (c >= 2) check(cell && cell.text === record[c], `row ${i + 1}, ${column} shows ${JSON.stringify(cell?.text)}`);
      });
      const failed = record[1] !== '0';
      check(row.failed === failed, `row of ${record[0]} ${failed ? 'not ' : ''}marked failed`);
      const status = row.cells.status?.text ?? '';
      if (failed) check(/failed|not run/.test(status), `status of ${record[0]} reads "${status}"`);
      checkFigures(out, record, row.cells, header);
    });
    const failedRow = table.rows.find((row) => row.clip === failedClip);
    check(failedRow && failedRow.failed, `the broken clip ${failedClip} is not marked failed`);
    const failedColour = await page.$eval('tr.failed td', (td) => getComputedStyle(td).backgroundColor);
    const plainColour = await page.$eval('tr:not(.failed) td', (td) => getComputedStyle(td).backgroundColor);
    check(failedColour !== plainColour, 'a failed row looks like the others');

    // Each clip's video and motion figures, where its folder has them.
    const extras = await page.$$eval('#clips tbody tr', (rows) => rows.map((tr) => ({
      links: Array.from(tr.querySelectorAll('a[href]')).map((a) => a.href),
    })));
    let videos = 0;
    let motions = 0;
    records.forEach((record, i) => {
      const row = extras[i];
      if (!row) return;
      const linked = new Set(row.links.map((link) => decodeURIComponent(new URL(link).pathname)));
      for (const video of ['ball_track.mp4', 'ball_track.avi']) {
        const file = path.join(out, record[0], video);
        if (fs.existsSync(file)) {
          videos++;
          check(linked.has(file), `row of ${record[0]} has no link to its ${video}`);
        }
      }
      if (fs.existsSync(path.join(out, record[0], 'motion.json'))) {
        motions++;
        const cells = table.rows[i]?.cells ?? {};
        check(cells.launch_speed?.text || cells.gravity?.text,
          `row of ${record[0]} shows no motion figures`);
      }
    });
    check(videos > 0 && motions > 0, 'no clip has a video and a motion.json; those checks prove nothing');

    // Links: each one names a file or folder that exists.
    const links = await page.$$eval('a[href]', (all) => all.map((a) => a.href));
    check(links.length > 0, 'no links on the page');
    for (const link of links) {
      const url = new URL(link);
      check(url.protocol === 'file:', `link off the disk: ${link}`);
      check(fs.existsSync(decodeURIComponent(url.pathname)), `link to nothing: ${link}`);
    }

    // Sorting: a click on "speed" puts the rows in rising speed, empty last;
    // a second click reverses the numbers.
    const speedColumn = header.indexOf('speed');
    const speedCell = table.headings.indexOf('speed') + 1;
    const speeds = async () => page.$$eval(`#clips tbody tr td:nth-child(${speedCell})`,
      (cells) => cells.map((td) => td.dataset.value));
    const numeric = records.map((record) => record[speedColumn]).filter((v) => v !== '').map(Number);
    const empty = records.filter((record) => record[speedColumn] === '').length;
    await page.click(`#clips th[data-column="speed"]`);
    const rising = [...numeric].sort((a, b) => a - b).map(String).concat(Array(empty).fill(''));
    check(JSON.stringify((await speeds()).map((v) => (v === '' ? '' : String(Number(v)))))
      === JSON.stringify(rising), `speeds after one click: ${JSON.stringify(await speeds())}`);
    await page.click(`#clips th[data-column="speed"]`);
    const falling = [...numeric].sort((a, b) => b - a).map(String).concat(Array(empty).fill(''));
    check(JSON.stringify((await speeds()).map((v) => (v === '' ? '' : String(Number(v)))))
      === JSON.stringify(falling), `speeds after two clicks: ${JSON.stringify(await speeds())}`);

    for (const problem of problems) failures.push(problem);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => {
  if (failures.length > 0) {
    for (const failure of failures) console.error(`page_test: FAILED: ${failure}`);
    process.exit(1);
  }
  console.log('page_test: all checks passed');
}, (error) => {
  console.error(`page_test: FAILED: ${error.stack || error}`);
  process.exit(1);
});
