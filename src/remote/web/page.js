'use strict';
// The page of calvento-cli serve: the heater's state from a live event stream, an hour's
// chart, START and STOP, and the settings. The token comes once in the address and is kept
// in this tab's session storage only; every request carries it as a bearer header.
(() => {
  const texts = {
    bg: {
      modeLine: 'ПЕЧКА РЕЖИМ ',
      modes: ['СТОП', 'ЗАПАЛВАНЕ', 'ГОРЕНЕ 1', 'ГОРЕНЕ 2', 'ПРОДУХВАНЕ'],
      noLink: 'НЯМА ВРЪЗКА С ПЕЧКАТА',
      noPort: 'НЯМА ВРЪЗКА С ПЕЧКАТА (портът липсва)',
      voltage: 'ЗАХРАНВАНЕ', housing: 'ТЕМПЕРАТУРА на КОРПУСА', link: 'Връзка',
      linked: 'има', unlinked: 'няма', start: 'СТАРТ', stop: 'СТОП',
      chartTitle: 'Последните {n} минути', burning: 'горене', ignitionLegend: 'запалване',
      purgeLegend: 'продухване', noLinkLegend: 'без връзка',
      voltageLegend: 'захранване, V (лява ос)', housingLegend: 'корпус, °C (дясна ос)',
      lastReading: 'Последно отчитане', cancel: 'Отказ', confirmStart: 'ПОТВЪРДИ СТАРТ',
      csv: 'Изтегли историята (CSV)', minutes: 'мин',
      chartText: 'Графика на последните {n} минути. {volts} {housing} Режим сега: {mode}.{burn}',
      voltsText: 'Захранване {now} V (от {low} до {high}).',
      housingText: 'Температура на корпуса {now} °C (от {low} до {high}).',
      burnText: ' Горене или запалване през {n} от тези минути.', noData: 'Няма данни.',
      heaterLine: '{node} · {where}', portProblem: 'Портът не е отворен: {why}', settings: 'Настройки', fuel: 'ГОРИВНА ПОМПА',
      turbine: 'ТУРБИНА', ignition: 'РЕЖИМ ПАЛЕНЕ', burn1: 'РЕЖИМ ГОРЕНЕ 1',
      burn2: 'РЕЖИМ ГОРЕНЕ 2', runTime: 'ВРЕМЕ на РАБОТА', runTimeHint: 'Минути (над 90: Непрекъснато)',
      cabinFan: 'ВЕНТИЛАТОР КУПЕ', above50: 'ВЕНТИЛАТОР КУПЕ НАД 50 ГРАДУСА',
      constant: 'ВЕНТИЛАТОР КУПЕ ПОСТОЯННО', read: 'Прочети', store: 'ЗАПИШИ',
      working: 'Изпраща се…', streamLost: 'Връзката със сървъра прекъсна; нов опит…',
      unauthorized: 'Невалиден ключ: отворете адреса с ?token=…', minutesAgo: ' мин',
      now: 'сега', invalid: 'Стойност извън обхвата: ', language: 'EN',
      outcomes: {
        done: 'Изпратено.', settingsRead: 'Настройките са прочетени.',
        settingsStored: 'Настройките са записани в печката и прочетени обратно.',
        repeated: 'Изпратено преди секунди; не е изпратено отново.',
        no_link: 'НЯМА ВРЪЗКА С ПЕЧКАТА; нищо не е изпратено.',
        not_stopped: 'Печката не е в режим 0 СТОП; СТАРТ не е изпратен.',
        no_answer: 'Печката не отговори.',
        mismatch: 'Печката потвърди друга стойност; нищо не е записано.',
        busy: 'Чакат твърде много команди; нищо не е изпратено.',
      },
    },
    en: {
      modeLine: 'HEATER MODE ',
      modes: ['STOP', 'IGNITION', 'BURNING 1', 'BURNING 2', 'PURGE'],
      noLink: 'NO LINK TO THE HEATER',
      noPort: 'NO LINK TO THE HEATER (the port is gone)',
      voltage: 'SUPPLY VOLTAGE', housing: 'HOUSING TEMPERATURE', link: 'Link',
      linked: 'up', unlinked: 'down', start: 'START', stop: 'STOP',
      chartTitle: 'The last {n} minutes', burning: 'burning', ignitionLegend: 'ignition',
      purgeLegend: 'purge', noLinkLegend: 'no link',
      voltageLegend: 'supply, V (left axis)', housingLegend: 'housing, °C (right axis)',
      lastReading: 'Last reading', cancel: 'Cancel', confirmStart: 'CONFIRM START',
      csv: 'Download the history (CSV)', minutes: 'min',
      chartText: 'Chart of the last {n} minutes. {volts} {housing} Mode now: {mode}.{burn}',
      voltsText: 'Supply voltage {now} V (from {low} to {high}).',
      housingText: 'Housing temperature {now} °C (from {low} to {high}).',
      burnText: ' Igniting or burning for {n} of these minutes.', noData: 'No data.',
      heaterLine: '{node} · {where}', portProblem: 'The port is not open: {why}', settings: 'Settings', fuel: 'FUEL PUMP', turbine: 'TURBINE',
      ignition: 'IGNITION MODE', burn1: 'BURNING MODE 1', burn2: 'BURNING MODE 2',
      runTime: 'RUN TIME', runTimeHint: 'Minutes (above 90: Continuous)',
      cabinFan: 'CABIN FAN', above50: 'CABIN FAN ABOVE 50 DEGREES',
      constant: 'CABIN FAN ALWAYS ON', read: 'Read', store: 'SAVE',
      working: 'Sending…', streamLost: 'Lost the server; trying again…',
      unauthorized: 'Invalid token: open the address with ?token=…', minutesAgo: ' min',
      now: 'now', invalid: 'Value out of range: ', language: 'БГ',
      outcomes: {
        done: 'Sent.', settingsRead: 'Settings read.',
        settingsStored: 'Settings stored in the heater and read back.',
        repeated: 'Sent seconds ago; not sent again.',
        no_link: 'NO LINK TO THE HEATER; nothing sent.',
        not_stopped: 'The heater is not in mode 0 STOP; START not sent.',
        no_answer: 'The heater did not answer.',
        mismatch: 'The heater confirmed another value; nothing stored.',
        busy: 'Too many commands are waiting; nothing sent.',
      },
    },
  };
  const settingNames = ['fuel_ignition', 'fuel_burn1', 'fuel_burn2', 'turbine_ignition',
    'turbine_burn1', 'turbine_burn2', 'run_time'];
  const hourMs = 3600 * 1000;
  const minuteMs = 60 * 1000;
  const ranges = [5, 15, 60];
  // How long START waits for its confirming second tap.
  const confirmMs = 5000;
  const $ = (id) => document.getElementById(id);

  // The token: taken from the address once, then out of it (and out of the history).
  const params = new URLSearchParams(location.search);
  let token = params.get('token');
  if (token) {
    sessionStorage.setItem('calvento-token', token);
    history.replaceState(null, '', location.pathname);
  } else {
    token = sessionStorage.getItem('calvento-token') || '';
  }

  function chooseLanguage() {
    const kept = localStorage.getItem('calvento-language');
    if (kept === 'bg' || kept === 'en') return kept;
    const preferred = (navigator.languages || [navigator.language || 'bg'])[0].toLowerCase();
    return preferred.startsWith('en') ? 'en' : 'bg';
  }
  let language = chooseLanguage();
  let state = null;
  const samples = { time_ms: [], linked: [], mode: [], voltage_v: [], housing_c: [] };

  const t = (key) => texts[language][key];
  // A text with {name} places filled in.
  const fill = (text, values) => text.replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
  let chosenRange = null; // minutes the user chose; null: what fits the data
  let confirmTimer = null;

  function api(path, options = {}) {
    const headers = Object.assign({ Authorization: 'Bearer ' + token }, options.headers || {});
    return fetch(path, Object.assign({}, options, { headers, cache: 'no-store', credentials: 'omit' }));
  }

  function applyTexts() {
    document.documentElement.lang = language;
    for (const element of document.querySelectorAll('[data-text]')) {
      element.textContent = t(element.dataset.text);
    }
    $('language').textContent = t('language');
    if (confirmTimer) $('start').textContent = t('confirmStart');
    sayAgain();
    showState();
    drawChart();
  }

  function modeLine(s) {
    if (!s || !s.port_open) return t('noPort');
    if (!s.linked || s.mode === null) return t('noLink');
    const name = t('modes')[s.mode];
    return t('modeLine') + s.mode + (name ? ' ' + name : '');
  }

  function showState() {
    const mode = $('mode');
    mode.textContent = state ? modeLine(state) : '…';
    mode.classList.toggle('nolink', !!state && !(state.port_open && state.linked));
    // Without the link the readings are the last ones known: shown, but dimmed.
    $('status').classList.toggle('stale', !!state && !state.linked);
    $('voltage').textContent = state && state.voltage_v !== null ? state.voltage_v + ' V' : '–';
    $('housing').textContent = state && state.housing_c !== null ? state.housing_c + ' °C' : '–';
    $('link').textContent = state ? (state.linked ? t('linked') : t('unlinked')) : '–';
    $('last-reading').textContent = state && state.last_reading ? clock(Date.parse(state.last_reading)) : '–';
    $('last-reading').title = state && state.last_reading ? new Date(state.last_reading).toLocaleString(language) : '';
    showHeater();
    const linked = !!state && state.linked;
    if (!(linked && state.mode === 0)) endConfirm();
    $('start').disabled = !(linked && state.mode === 0);
    $('stop').disabled = !linked;
    $('store').disabled = !linked;
    $('read').disabled = !linked;
  }

  // The time of day, to the second, in the page's language.
  function clock(ms) {
    return new Date(ms).toLocaleTimeString(language, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }

  // Which heater this page serves: its node name and its port or device; and while the port is
  // not open, why.
  function showHeater() {
    const heater = state && state.heater;
    $('heater').textContent = heater
      ? fill(t('heaterLine'), { node: heater.node, where: heater.port ? heater.port + ' (' + heater.device + ')' : heater.device })
      : '';
    if (heater) document.title = 'Calvento · ' + heater.node;
    const problem = state && !state.port_open && state.port_problem;
    if (problem) say('message', fill(t('portProblem'), { why: state.port_problem }), true);
    else if (shown.message && shown.message.port) say('message', '');
    if (problem) shown.message.port = true;
  }

  // START takes a second tap: the first turns the button into a confirmation for a few
  // seconds, with a way back.
  function startPressed() {
    if (!confirmTimer) {
      confirmTimer = setTimeout(endConfirm, confirmMs);
      $('start').textContent = t('confirmStart');
      $('start').classList.add('confirm');
      $('cancel-start').hidden = false;
      return;
    }
    endConfirm();
    command('/api/start', 'message', { method: 'POST' });
  }

  function endConfirm() {
    if (!confirmTimer) return;
    clearTimeout(confirmTimer);
    confirmTimer = null;
    $('start').textContent = t('start');
    $('start').classList.remove('confirm');
    $('cancel-start').hidden = true;
  }

  // What a message area shows: a fixed text by key (shown again in the other language when it
  // is switched), or the server's own words for a refused request.
  const shown = {};

  function say(id, text, isError, key) {
    shown[id] = { text, isError, key };
    const element = $(id);
    element.textContent = key ? outcomeText(key) : text;
    element.classList.toggle('error', !!isError);
  }

  function outcomeText(key) {
    return t('outcomes')[key] || t(key) || key;
  }

  function sayAgain() {
    for (const [id, { text, isError, key }] of Object.entries(shown)) say(id, text, isError, key);
  }

  function addSample(s) {
    const time = s.updated ? Date.parse(s.updated) : Date.now();
    samples.time_ms.push(time);
    samples.linked.push(s.linked);
    samples.mode.push(s.mode);
    samples.voltage_v.push(s.voltage_v);
    samples.housing_c.push(s.housing_c);
    while (samples.time_ms.length && samples.time_ms[0] < time - hourMs) {
      for (const key of Object.keys(samples)) samples[key].shift();
    }
  }

  // The minutes shown: the user's choice, or the shortest range that holds the data.
  function shownMinutes() {
    if (chosenRange) return chosenRange;
    const n = samples.time_ms.length;
    const span = n ? samples.time_ms[n - 1] - samples.time_ms[0] : 0;
    return ranges.find((minutes) => span <= minutes * minuteMs) || ranges[ranges.length - 1];
  }

  // An axis from the values shown, widened to at least minSpan and to whole steps, so that a
  // reading that wanders by a degree draws as a line, not as a block.
  function axis(values, minSpan, step) {
    const known = values.filter((v) => v !== null && v !== undefined);
    if (!known.length) return null;
    let low = Math.min(...known), high = Math.max(...known);
    if (high - low < minSpan) {
      const middle = (low + high) / 2;
      low = middle - minSpan / 2;
      high = middle + minSpan / 2;
    }
    low = Math.floor(low / step) * step;
    high = Math.ceil(high / step) * step;
    return { low, high, step, now: known[known.length - 1], min: Math.min(...known), max: Math.max(...known) };
  }

  // The samples inside the range shown, as indexes.
  function shownIndexes(start) {
    const indexes = [];
    for (let i = 0; i < samples.time_ms.length; ++i) {
      if (samples.time_ms[i] >= start) indexes.push(i);
    }
    return indexes;
  }

  function bandColor(i, color) {
    const mode = samples.mode[i];
    if (!samples.linked[i]) return color('--nolink');
    if (mode === 1) return color('--ignition');
    if (mode === 2 || mode === 3) return color('--burning');
    if (mode === 4) return color('--purge');
    return null;
  }

  function drawChart() {
    const minutes = shownMinutes();
    for (const button of document.querySelectorAll('.ranges button')) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.minutes) === minutes));
    }
    $('chart-title').textContent = fill(t('chartTitle'), { n: minutes });
    const canvas = $('chart');
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth, height = canvas.clientHeight || 240;
    if (!width) return;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    const style = getComputedStyle(document.documentElement);
    const color = (name) => style.getPropertyValue(name).trim();
    // Room for the axes' numbers and units; the mode as a strip under the plot.
    const left = 40, right = 40, top = 18, stripHeight = 10, bottom = 20 + stripHeight + 4;
    const plotWidth = width - left - right, plotHeight = height - top - bottom;
    // The server's clock, not the phone's: the newest poll is "now".
    const end = samples.time_ms.length ? samples.time_ms[samples.time_ms.length - 1] : Date.now();
    const spanMs = minutes * minuteMs;
    const start = end - spanMs;
    const x = (time) => left + ((time - start) / spanMs) * plotWidth;
    const shown = shownIndexes(start);
    g.clearRect(0, 0, width, height);
    g.font = '11px "Liberation Sans", Arial, sans-serif';

    // The mode: a solid strip under the plot, and a light wash behind the lines.
    const stripTop = top + plotHeight + 4;
    for (const i of shown) {
      const next = i + 1 < samples.time_ms.length ? samples.time_ms[i + 1] : samples.time_ms[i] + 1000;
      const band = bandColor(i, color);
      if (!band) continue;
      const x0 = x(samples.time_ms[i]), w = Math.max(1, x(Math.min(next, end)) - x0);
      g.fillStyle = band;
      g.fillRect(x0, stripTop, w, stripHeight);
      g.globalAlpha = 0.12;
      g.fillRect(x0, top, w, plotHeight);
      g.globalAlpha = 1;
    }

    // Time: a line and a label every step, "now" at the right.
    const step = minutes <= 5 ? 1 : minutes <= 15 ? 5 : 15;
    g.strokeStyle = color('--grid');
    g.lineWidth = 1;
    g.fillStyle = color('--muted');
    g.textAlign = 'center';
    for (let m = minutes; m >= 0; m -= step) {
      const px = Math.round(x(end - m * minuteMs)) + 0.5;
      g.beginPath();
      g.moveTo(px, top);
      g.lineTo(px, top + plotHeight);
      g.stroke();
      g.fillText(m ? '−' + m + ' ' + t('minutes') : t('now'), Math.min(Math.max(px, left + 14), width - right - 10), height - 5);
    }
    g.strokeStyle = color('--muted');
    g.globalAlpha = 0.5;
    g.strokeRect(left + 0.5, top + 0.5, plotWidth, plotHeight);
    g.globalAlpha = 1;

    const line = (values, scale, stroke, axisX, align, unit) => {
      if (!scale) return;
      const y = (v) => top + plotHeight - ((v - scale.low) / (scale.high - scale.low)) * plotHeight;
      g.fillStyle = stroke;
      g.textAlign = align;
      g.fillText(unit, axisX, top - 6);
      for (let v = scale.low; v <= scale.high + 1e-9; v += scale.step) {
        g.fillText(String(Math.round(v * 10) / 10), axisX, y(v) + 4);
      }
      g.strokeStyle = stroke;
      g.lineWidth = 2;
      g.lineJoin = 'round';
      g.beginPath();
      let drawing = false;
      for (const i of shown) {
        if (values[i] === null || values[i] === undefined) { drawing = false; continue; }
        const px = x(samples.time_ms[i]), py = y(values[i]);
        if (drawing) g.lineTo(px, py); else g.moveTo(px, py);
        drawing = true;
      }
      g.stroke();
    };
    const volts = axis(shown.map((i) => samples.voltage_v[i]), 2, 1);
    const housing = axis(shown.map((i) => samples.housing_c[i]), 10, 5);
    line(samples.voltage_v, volts, color('--volts'), left - 5, 'right', 'V');
    line(samples.housing_c, housing, color('--temperature'), width - right + 5, 'left', '°C');
    describeChart(minutes, shown, volts, housing);
  }

  // The chart in words, for a screen reader: the range, each reading now and its extremes, the
  // mode now and how long the heater burned.
  function describeChart(minutes, shown, volts, housing) {
    if (!shown.length) {
      $('chart-text').textContent = fill(t('chartTitle'), { n: minutes }) + '. ' + t('noData');
      return;
    }
    const burningSamples = shown.filter((i) => samples.linked[i] && samples.mode[i] >= 1 && samples.mode[i] <= 3).length;
    const burningMinutes = Math.round(burningSamples / 60);
    $('chart-text').textContent = fill(t('chartText'), {
      n: minutes,
      volts: volts ? fill(t('voltsText'), { now: volts.now, low: volts.min, high: volts.max }) : '',
      housing: housing ? fill(t('housingText'), { now: housing.now, low: housing.min, high: housing.max }) : '',
      mode: modeLine(state),
      burn: burningSamples ? fill(t('burnText'), { n: Math.max(1, burningMinutes) }) : '',
    });
  }

  // The hour of polls as a CSV file: one row a poll, times in UTC.
  function downloadCsv() {
    const rows = ['time,linked,mode,voltage_v,housing_c'];
    const cell = (v) => (v === null || v === undefined ? '' : String(v));
    for (let i = 0; i < samples.time_ms.length; ++i) {
      rows.push([new Date(samples.time_ms[i]).toISOString(), samples.linked[i] ? 1 : 0,
        cell(samples.mode[i]), cell(samples.voltage_v[i]), cell(samples.housing_c[i])].join(','));
    }
    const blob = new Blob([rows.join('\r\n') + '\r\n'], { type: 'text/csv' });
    const link = document.createElement('a');
    const node = state && state.heater ? state.heater.node : 'heater';
    link.href = URL.createObjectURL(blob);
    link.download = 'calvento-' + node + '-' + new Date().toISOString().slice(0, 16).replace(/[:T]/g, '-') + '.csv';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  async function loadHistory() {
    const response = await api('/api/history');
    if (!response.ok) return;
    const hour = await response.json();
    for (const key of Object.keys(samples)) samples[key] = hour[key] || [];
    drawChart();
  }

  // The live state: server-sent events read through fetch, which can send the token header
  // (EventSource cannot).
  async function follow() {
    for (;;) {
      try {
        const response = await api('/api/events', { headers: { Accept: 'text/event-stream' } });
        if (response.status === 401) { say('message', '', true, 'unauthorized'); return; }
        const reader = response.body.getReader();
        const decoder = new TextDecoder();
        let buffer = '';
        if (shown.message && shown.message.key === 'streamLost') say('message', '');
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          buffer += decoder.decode(value, { stream: true });
          let end;
          while ((end = buffer.indexOf('\n\n')) >= 0) {
            const event = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            for (const row of event.split('\n')) {
              if (!row.startsWith('data:')) continue;
              state = JSON.parse(row.slice(5));
              addSample(state);
              showState();
              drawChart();
            }
          }
        }
      } catch (e) {
        // The server went away or the network dropped: tried again below.
      }
      say('message', '', true, 'streamLost');
      await new Promise((resolve) => setTimeout(resolve, 2000));
    }
  }

  // Runs a command and says how it ended; doneKey names the text for success.
  async function command(path, messageId, options, doneKey = 'done') {
    say(messageId, '', false, 'working');
    try {
      const response = await api(path, options);
      const answer = await response.json();
      if (answer.state) { state = answer.state; showState(); }
      if (answer.outcome) {
        say(messageId, '', !response.ok, answer.outcome === 'done' ? doneKey : answer.outcome);
      } else {
        say(messageId, answer.error || String(response.status), true);
      }
      return answer;
    } catch (e) {
      say(messageId, String(e), true);
      return null;
    }
  }

  function fillSettings(settings) {
    const form = $('settings');
    for (const name of settingNames) {
      if (settings[name] !== undefined) form.elements[name].value = settings[name];
    }
    if (settings.cabin_fan) {
      for (const radio of form.querySelectorAll('input[name=cabin_fan]')) {
        radio.checked = radio.value === settings.cabin_fan;
      }
    }
  }

  async function readSettings() {
    const answer = await command('/api/settings', 'settings-message', {}, 'settingsRead');
    if (answer && answer.settings) fillSettings(answer.settings);
  }

  async function storeSettings(event) {
    event.preventDefault();
    const form = $('settings');
    const settings = {};
    for (const name of settingNames) {
      const input = form.elements[name];
      if (input.value === '') continue;
      if (!input.checkValidity()) {
        say('settings-message', t('invalid') + input.previousElementSibling.textContent + ' (' +
          input.min + '–' + input.max + ')', true);
        return;
      }
      settings[name] = Number(input.value);
    }
    const fan = form.querySelector('input[name=cabin_fan]:checked');
    if (fan) settings.cabin_fan = fan.value;
    const answer = await command('/api/settings', 'settings-message', {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(settings),
    }, 'settingsStored');
    if (answer && answer.settings) fillSettings(answer.settings);
  }

  $('start').addEventListener('click', startPressed);
  $('cancel-start').addEventListener('click', endConfirm);
  $('csv').addEventListener('click', downloadCsv);
  for (const button of document.querySelectorAll('.ranges button')) {
    button.addEventListener('click', () => {
      const minutes = Number(button.dataset.minutes);
      chosenRange = minutes;
      drawChart();
    });
  }
  $('stop').addEventListener('click', () => command('/api/stop', 'message', { method: 'POST' }));
  $('read').addEventListener('click', readSettings);
  $('settings').addEventListener('submit', storeSettings);
  $('language').addEventListener('click', () => {
    language = language === 'bg' ? 'en' : 'bg';
    localStorage.setItem('calvento-language', language);
    applyTexts();
  });
  window.addEventListener('resize', drawChart);

  applyTexts();
  loadHistory().then(readSettings);
  follow();
})();
