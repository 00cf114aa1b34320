document.getElementById('root').dataset.ready = 'yes';
