/**
 * Registrable domains of well-known services that offer sign-in with authenticator-app
 * one-time codes, chosen for broad use; a login for one of them without a saved code is
 * worth a nudge. Hosts are matched here and through their parent domains.
 */
const GROUPS = [
  // E-mail and personal accounts
  "aol.com fastmail.com gmail.com gmx.com gmx.net google.com hey.com hotmail.com live.com",
  "mail.com mail.ru mailbox.org microsoft.com office.com outlook.com posteo.de proton.me",
  "protonmail.com runbox.com tuta.com tutanota.com web.de xbox.com yahoo.com youtube.com",
  "zoho.com",
  // Social networks and communities
  "discord.com facebook.com instagram.com linkedin.com mastodon.social patreon.com",
  "pinterest.com reddit.com snapchat.com tiktok.com tumblr.com twitch.tv twitter.com vk.com",
  "x.com",
  // Developer services and cloud platforms
  "algolia.com amazonaws.com atlassian.com auth0.com azure.com bitbucket.org bugcrowd.com",
  "cloudflare.com codeberg.org datadoghq.com digitalocean.com docker.com elastic.co",
  "epicgames.com expo.dev fastly.com fly.io gitea.com github.com gitlab.com hackerone.com",
  "hashicorp.com heroku.com hetzner.com huggingface.co jetbrains.com linode.com",
  "mailchimp.com mailgun.com mongodb.com netlify.com npmjs.com okta.com openai.com ovh.com",
  "ovhcloud.com packagist.org paddle.com postmarkapp.com pypi.org redis.io render.com",
  "rubygems.org scaleway.com sendgrid.com sentry.io sourceforge.net stripe.com supabase.com",
  "terraform.io twilio.com ubuntu.com unity.com vercel.com vultr.com",
  // Domains, hosting and web sites
  "bigcommerce.com dnsimple.com dreamhost.com dynadot.com gandi.net godaddy.com hover.com",
  "ionos.com kinsta.com name.com namecheap.com namesilo.com porkbun.com shopify.com",
  "siteground.com squarespace.com webflow.com wix.com wordpress.com wpengine.com",
  // Storage and work tools
  "airtable.com asana.com autodesk.com backblaze.com basecamp.com box.com canva.com",
  "clickup.com docusign.com dropbox.com evernote.com figma.com hubspot.com idrive.com",
  "intercom.com mega.io mega.nz miro.com monday.com notion.so pcloud.com salesforce.com",
  "slack.com sync.com todoist.com trello.com tresorit.com wasabi.com zendesk.com zoom.us",
  // Password managers and security
  "1password.com bitwarden.com dashlane.com kaspersky.com keepersecurity.com lastpass.com",
  "nordpass.com nordvpn.com surfshark.com",
  // Payments, finance and business
  "betterment.com bill.com braintreegateway.com brex.com carta.com expensify.com",
  "freshbooks.com gusto.com intuit.com mercury.com neteller.com paypal.com ramp.com",
  "rippling.com robinhood.com skrill.com squareup.com upwork.com wealthfront.com xero.com",
  "ynab.com",
  // Cryptocurrency exchanges and wallets
  "binance.com binance.us bitbuy.ca bitfinex.com bitget.com bitpanda.com bitstamp.net",
  "bitvavo.com blockchain.com bybit.com coinbase.com coindcx.com coinspot.com.au crypto.com",
  "gate.io gemini.com htx.com independentreserve.com kraken.com kucoin.com luno.com",
  "mexc.com newton.co nexo.com okx.com paxful.com poloniex.com shakepay.com uphold.com",
  "wazirx.com",
  // Shopping and travel
  "amazon.ca amazon.co.jp amazon.co.uk amazon.com amazon.de amazon.fr ebay.com etsy.com",
  "uber.com",
  // Games
  "arena.net ea.com guildwars2.com humblebundle.com itch.io nexusmods.com nintendo.com",
  "playstation.com roblox.com rockstargames.com ubisoft.com",
  // Government and identity
  "id.me login.gov",
  // Remote access and devices
  "logmein.com ngrok.com qnap.com synology.com teamviewer.com ui.com",
  // Browsers and their accounts
  "firefox.com mozilla.org",
];

export const ONE_TIME_CODE_SITES: ReadonlySet<string> = new Set(GROUPS.join(" ").split(" "));
