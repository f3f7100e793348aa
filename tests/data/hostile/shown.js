// SPDX-License-Identifier: GPL-3.0-or-later
// What the hostile logs of this folder show of themselves, and where: on the log page (the
// window's map page, and the web edition's index.html, made of it) after a load of one of them,
// and on the contest page (concours.html) after this folder is adjudicated as one contest. One
// expression, a function run in the page by tests/app/test_window_hostile.cpp and
// tests/wasm/browser-test.mjs: (page, log) gives what is wrong, as texts, none when all is well.
// Every element the logs carry holds `data-pwn` and every script they carry sets window.pwned.
((page, log) => {
    const callMessage = (call) => 'Indicatif « ' + call + ' » non plausible (3 à 14 caractères, ' +
        'préfixe et suffixe portables admis).';
    const sectionMessage = (section) => 'PSect « ' + section + ' » n\'est pas une section connue ' +
        '(SO, MO, leurs variantes 6H et MGM, CHECK).';
    const imageCall = '<img src=x data-pwn onerror="window.pwned=1;alert(1)">';
    const imageQsoCall = '<img src=x data-pwn onerror=window.pwned=1,alert(1)>';
    const scriptCall = '</td><script data-pwn>window.pwned=1</script>';
    const svgSection = '<svg data-pwn onload="alert(1)"></svg>';
    const longCall = 'D'.repeat(5000) + '<img data-pwn src=x onerror=alert(1)>';
    const longLocator = 'J'.repeat(3000) + '<i data-pwn>L</i>';
    // Each entry: [selector, text]: some element the selector finds holds exactly that text.
    const shown = {
        'hostile-header.edi': [
            ['#station-call', imageCall],
            ['#check-qsos .claimed', '<b data-pwn>3</b>'],
            ['#check-dx .claimed .call', '<a data-pwn href="javascript:alert(1)">G4RFR</a>'],
            ['#report-groups td.message', 'PCall « ' + imageCall + ' » n\'est pas un indicatif plausible.'],
            ['#report-groups td.message', sectionMessage(svgSection)],
            ['#report-groups td.message', 'Ligne d\'en-tête sans « = » : « <marquee data-pwn>une ligne ' +
                'sans signe égal</marquee> ».'],
            ['#report-groups td.field', '<PClub data-pwn>'],
            ['#report-groups td.message', 'CToSc « <img src="http://example.invalid/score.png" data-pwn> » ' +
                'n\'a pas la forme N.'],
            ['#report-groups td.message', 'Section « [<object data-pwn data="http://example.invalid/objet">] » ' +
                'inconnue du format.'],
        ],
        'hostile-lines.edi': [
            ['#station-call', 'F6KXX'],
            ['#bad-lines td.locator', '<svg data-pwn onload=alert(1)>'],
            ['#bad-lines td.call', scriptCall],
            ['#bad-lines td.locator', 'JO2<b>0</b>XA'],
            ['#bad-lines td.call', 'javascript:alert(1)'],
            ['#bad-lines td.call', 'http://example.invalid/p.png'],
            ['#report-groups td.message', callMessage(imageQsoCall)],
            ['#report-groups td.text', '250906;1430;' + imageQsoCall + ';1;59;004;59;033;;JO20XA;305;;N;N;'],
            ['#report-groups td.message', 'Échange reçu « <b data-pwn>gras</b> » de plus de 6 caractères.'],
            ['#report-groups td.message', 'numéro reçu « <u data-pwn>1</u> » n\'est pas un nombre.'],
        ],
        'hostile-controls.edi': [
            ['#station-call', 'F6KXX\\u001B[2J\\u202EXXK6F'],
            ['#report-groups td.message', callMessage('DL0XX\\u001B[2J\\u0007\\u202E')],
            ['#report-groups td.text', '250906;1436;DL0XX\\u001B[2J\\u0007\\u202E;1;59;004;59;033;;JO20XA;' +
                '305;;N;N;'],
            ['#report-groups td.message', 'Locator « JO20\\u0000XA » non valide.'],
            ['#report-groups td.message', 'PSect « SINGLE\\u0000\\u0008\\u0008\\u0008MULTI » est lu comme ' +
                'la section SINGLE-OP.'],
        ],
        'hostile-long.edi': [
            ['#station-call', 'F4LNG'],
            ['#report-groups td.message', callMessage(longCall)],
            ['#bad-lines td.locator', longLocator],
            ['#report-groups td.message', sectionMessage('S'.repeat(3000) + '<b data-pwn>fin</b>')],
        ],
    };
    // The folder as one contest (its calls as the contest reads them: upper case, no blanks);
    // the stations' lists are built as for printing.
    const contest = [
        ['table.results td.call', '<IMGSRC=XDATA-PWNONERROR="WINDOW.PWNED=1;ALERT(1)">'],
        ['table.results td.call', 'F6KXX\\u001B[2J\\u202EXXK6F'],
        ['table.results td.section', 'inconnue : ' + svgSection],
        ['td', imageQsoCall],
        ['td', scriptCall],
    ];

    const problems = [];
    const expected = page === 'concours' ? contest : shown[log];
    if (!expected) {
        return ['no texts known for ' + page + ' ' + log];
    }
    if (page === 'concours') {
        window.dispatchEvent(new Event('beforeprint'));
    }
    const cut = (text) => (text.length > 120 ? text.slice(0, 120) + '…' : text);
    for (const [selector, text] of expected) {
        const found = [...document.querySelectorAll(selector)];
        if (!found.some((element) => element.textContent === text)) {
            problems.push(selector + ' shows no ' + JSON.stringify(cut(text)) + ' but ' +
                JSON.stringify(found.slice(0, 8).map((element) => cut(element.textContent))));
        }
    }
    // Nothing the logs carry became an element, an attribute or a script that ran.
    const carried = document.querySelectorAll('[data-pwn], b, i, u, img, iframe, object, embed, marquee, pclub');
    if (carried.length > 0) {
        problems.push('elements of the log: ' + [...carried].map((e) => e.outerHTML.slice(0, 80)).join(' '));
    }
    for (const element of document.querySelectorAll('*')) {
        for (const attribute of element.attributes) {
            if (attribute.name.startsWith('on') || /^\s*javascript:/i.test(attribute.value)) {
                problems.push('attribute ' + attribute.name + ' on ' + element.localName);
            }
        }
    }
    if (window.pwned !== undefined) {
        problems.push('a script of the log ran');
    }
    // Controls and direction marks are shown as escapes, never as themselves.
    if (/[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F\u202A-\u202E\u2066-\u2069]/.test(document.body.textContent)) {
        problems.push('a control character shown as itself');
    }
    return problems;
})
