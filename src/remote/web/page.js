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
      hour: 'Последният час', burning: 'запалване и горене', purgeLegend: 'продухване',
      noLinkLegend: 'без връзка', settings: 'Настройки', fuel: 'ГОРИВНА ПОМПА',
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
      hour: 'The last hour', burning: 'ignition and burning', purgeLegend: 'purge',
      noLinkLegend: 'no link', settings: 'Settings', fuel: 'FUEL PUMP', turbine: 'TURBINE',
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
    const linked = !!state && state.linked;
    $('start').disabled = !(linked && state.mode === 0);
    $('stop').disabled = !linked;
    $('store').disabled = !linked;
    $('read').disabled = !linked;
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

  function range(values, floor, ceiling) {
    const known = values.filter((v) => v !== null);
    if (!known.length) return [floor, ceiling];
    let low = Math.min(...known), high = Math.max(...known);
    if (high - low < 2) { low -= 1; high += 1; }
    return [low, high];
  }

  function drawChart() {
    const canvas = $('chart');
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth, height = canvas.clientHeight || 220;
    if (!width) return;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    const style = getComputedStyle(document.documentElement);
    const color = (name) => style.getPropertyValue(name).trim();
    const left = 38, right = 38, top = 8, bottom = 22;
    const plotWidth = width - left - right, plotHeight = height - top - bottom;
    const end = samples.time_ms.length ? samples.time_ms[samples.time_ms.length - 1] : Date.now();
    const start = end - hourMs;
    const x = (time) => left + ((time - start) / hourMs) * plotWidth;
    g.clearRect(0, 0, width, height);

    // The mode as bands behind the lines.
    for (let i = 0; i < samples.time_ms.length; ++i) {
      const next = i + 1 < samples.time_ms.length ? samples.time_ms[i + 1] : samples.time_ms[i] + 1000;
      const mode = samples.mode[i];
      let band = null;
      if (!samples.linked[i]) band = color('--nolink');
      else if (mode >= 1 && mode <= 3) band = color('--burning');
      else if (mode === 4) band = color('--purge');
      if (!band) continue;
      g.fillStyle = band;
      g.fillRect(x(samples.time_ms[i]), top, Math.max(1, x(next) - x(samples.time_ms[i])), plotHeight);
    }

    g.strokeStyle = color('--muted');
    g.globalAlpha = 0.35;
    g.strokeRect(left, top, plotWidth, plotHeight);
    g.globalAlpha = 1;
    g.font = '11px "Liberation Sans", Arial, sans-serif';
    g.fillStyle = color('--muted');
    g.textAlign = 'center';
    for (let minutes = 60; minutes >= 0; minutes -= 15) {
      const label = minutes ? '-' + minutes + t('minutesAgo') : t('now');
      g.fillText(label, x(end - minutes * 60000), height - 6);
    }

    const line = (values, [low, high], stroke, axisX, align) => {
      const y = (v) => top + plotHeight - ((v - low) / (high - low)) * plotHeight;
      g.strokeStyle = stroke;
      g.lineWidth = 2;
      g.beginPath();
      let drawing = false;
      for (let i = 0; i < values.length; ++i) {
        if (values[i] === null) { drawing = false; continue; }
        const px = x(samples.time_ms[i]), py = y(values[i]);
        if (drawing) g.lineTo(px, py); else g.moveTo(px, py);
        drawing = true;
      }
      g.stroke();
      g.fillStyle = stroke;
      g.textAlign = align;
      g.fillText(String(Math.round(high * 10) / 10), axisX, top + 10);
      g.fillText(String(Math.round(low * 10) / 10), axisX, top + plotHeight);
    };
    line(samples.voltage_v, range(samples.voltage_v, 0, 15), color('--volts'), left - 4, 'right');
    line(samples.housing_c, range(samples.housing_c, 0, 50), color('--temperature'), width - right + 4, 'left');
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

  $('start').addEventListener('click', () => command('/api/start', 'message', { method: 'POST' }));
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
